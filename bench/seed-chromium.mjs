// Makes a Chromium profile that holds a session token, as a sign-in in the shell page leaves it.
//   node bench/seed-chromium.mjs PROFILE_DIR TOKEN
import { chromium } from '../tests/browser/node_modules/playwright-core/index.mjs';
import { CHROMIUM_ARGS } from '../tests/browser/lib/browser.mjs';

const [profile, token] = process.argv.slice(2);
const context = await chromium.launchPersistentContext(profile, {
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: CHROMIUM_ARGS,
});
try {
  const page = await context.newPage();
  await page.goto('http://127.0.0.1:4000/app/');
  await page.evaluate((value) => localStorage.setItem('zel_token', value), token);
} finally {
  await context.close();
}
