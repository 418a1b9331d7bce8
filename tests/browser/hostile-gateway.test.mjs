// The shell page in real Chromium when the gateway's data calls answer oddly or not at all; the
// page itself comes from the stand, only the answers of /me, /me/limits and /app/runtime change.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { GATEWAY, openShell, signInAsNewAccount, startShellStand, storedToken } from './fixtures/shell/support.mjs';

const DATA_CALLS = ['/me', '/me/limits', '/app/runtime'];
let shell;
let accounts = 0;

before(async () => {
  shell = await startShellStand();
});

after(async () => {
  await shell?.close();
});

/**
 * A stored session whose start-up meets `answer` on every data call; `clock` installs a fake
 * clock first. Uncaught page errors are collected.
 */
async function startUpAgainst(answer, { clock = false } = {}) {
  const page = await openShell(shell.browser, { integration: true });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (clock) await page.clock.install();
  for (const path of DATA_CALLS) await page.route(GATEWAY + path, answer);
  await signInAsNewAccount(page, `odd-gateway-${Date.now()}-${++accounts}@zelvora.local`);
  return { page, errors };
}

test('HTML, an empty body or 5 MB with status 200: signed in on the setup screen, the panel opens', async () => {
  const bodies = [
    ['HTML', 'text/html', '<!doctype html><html><body>It works!</body></html>'],
    ['empty', 'application/json', ''],
    ['5 MB', 'text/html', `<html><body>${'x'.repeat(5 * 1024 * 1024)}</body></html>`],
  ];
  for (const [name, contentType, body] of bodies) {
    const { page, errors } = await startUpAgainst((route) => route.fulfill({ status: 200, contentType, body }));
    // Hot key of the script in the shell page itself: the only way to the panel without a frame.
    await page.getByText('ZNT ещё не запущен').waitFor();
    await page.keyboard.press('Control+Shift+L');
    const panel = page.getByRole('dialog', { name: 'Аккаунт и лимиты' });
    await panel.locator('.free-day').waitFor();
    assert.equal(await panel.locator('.limit-row').count(), 0, name);
    assert.ok(await storedToken(page), name);
    assert.deepEqual(errors, [], name);
    await page.context().close();
  }
});

test('no answer at all: the setup screen while waiting, then sign-in once the calls give up', async () => {
  const { page, errors } = await startUpAgainst(() => {}, { clock: true });
  await page.getByText('ZNT ещё не запущен').waitFor();
  assert.ok(await storedToken(page));
  await page.clock.runFor(15000);
  await page.getByRole('button', { name: 'Войти', exact: true }).waitFor();
  assert.equal(await storedToken(page), null);
  assert.deepEqual(errors, []);
  await page.context().close();
});
