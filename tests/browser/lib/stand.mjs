// The real stand and a browser for a test file: one way to start both, and to stop both even when
// the browser fails to start (a stand left running would hold its ports for the next test file).
import { startStand } from '../../../stand/harness.mjs';
import { launchChromium } from './browser.mjs';

/**
 * Starts the stand on `ports` ({ gatewayPort, agentPort }; 0 takes a free port), then a browser
 * with `startBrowser` (anything with close(); Chromium by default). Returns { stand, browser,
 * close() }; close() ends the browser, then the stand.
 */
export async function startStandWithBrowser(ports, startBrowser = launchChromium) {
  const stand = await startStand(ports);
  let browser;
  try {
    browser = await startBrowser();
  } catch (error) {
    await stand.stop();
    throw error;
  }
  return {
    stand,
    browser,
    async close() {
      await browser.close();
      await stand.stop();
    },
  };
}
