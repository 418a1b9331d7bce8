// The browser tests' stand helper: a browser that fails to start must not leave the stand running,
// since a stand left behind would hold its ports for every later test file.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { freePort } from '../../stand/harness.mjs';
import { startStandWithBrowser } from './lib/stand.mjs';

const answers = (port) => fetch(`http://127.0.0.1:${port}/`).then(() => true, () => false);

test('a browser that fails to start stops the stand it came with', async () => {
  const ports = { gatewayPort: await freePort(), agentPort: await freePort() };
  const noBrowser = () => Promise.reject(new Error('no browser here'));
  await assert.rejects(startStandWithBrowser(ports, noBrowser), /no browser here/);
  assert.deepEqual([await answers(ports.gatewayPort), await answers(ports.agentPort)], [false, false]);
});
