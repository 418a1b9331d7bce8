// The agent frame in real Chromium against the stand: an agent page that fails comes back by
// itself behind the boot cover, and a page of another origin in the frame drives nothing.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { AGENT_ORIGIN, openShell, signInAsNewAccount, signedInWithRow, startShellStand, waitForAgent } from './fixtures/shell/support.mjs';

const STRANGER_ORIGIN = 'http://127.0.0.1:8000';
let shell;
let accounts = 0;

before(async () => {
  shell = await startShellStand();
});

after(async () => {
  await shell?.close();
});

test('an agent page that answers 500 twice, then is healthy: the cover stays, then the agent and its row come', { timeout: 180_000 }, async () => {
  const page = await openShell(shell.browser);
  let failures = 0;
  await page.route(`${AGENT_ORIGIN}/**`, async (route) => {
    const request = route.request();
    if (!request.isNavigationRequest() || failures === 2) return route.continue();
    failures += 1;
    return route.fulfill({ status: 500, contentType: 'application/json', body: '{"message":"agent exploded"}' });
  });
  await signInAsNewAccount(page, `agent-500-${Date.now()}-${++accounts}@zelvora.local`);

  // The error body never shows: the cover lies over it and says that it tries again.
  await page.locator('.boot-cover', { hasText: 'Агент не отвечает, пробуем снова' }).waitFor();
  await waitForAgent(page);
  await page.frameLocator('iframe.znt').locator('[data-zelvora-account]').waitFor();
  assert.equal(failures, 2);
  await page.context().close();
});

test('a page of another origin in the agent frame cannot open the account panel', { timeout: 180_000 }, async () => {
  const { page } = await signedInWithRow(shell.browser);
  await page.route(`${STRANGER_ORIGIN}/**`, (route) => route.fulfill({
    contentType: 'text/html',
    body: `<!doctype html><title>stranger</title><script>
      parent.postMessage({ type: 'zelvora-account-toggle', rect: { x: 40, y: 300, width: 200, height: 32 }, keyboard: true }, '*');
      parent.postMessage({ type: 'zelvora-account' }, '*');
    </script>`,
  }));
  // Notes every toggle the shell page's window receives, after the page's own listener.
  await page.evaluate(() => {
    window.toggleOrigins = [];
    window.addEventListener('message', (event) => {
      if (event.data?.type === 'zelvora-account-toggle') window.toggleOrigins.push(event.origin);
    });
  });
  const agent = page.frames().find((frame) => frame.url().startsWith(AGENT_ORIGIN));
  await agent.evaluate((address) => { window.location.href = address; }, `${STRANGER_ORIGIN}/forged.html`);
  await page.waitForFunction((origin) => window.toggleOrigins.includes(origin), STRANGER_ORIGIN);
  // Whatever the messages set has rendered by two frames later.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  assert.equal(await page.getByRole('dialog', { name: 'Аккаунт и лимиты' }).count(), 0);
  await page.context().close();
});
