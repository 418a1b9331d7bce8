// The shell page in real Chromium against a sick gateway: a fault proxy on the gateway's address
// answers one data call badly while the stand behind it stays well. Only the gateway's own word
// (401, 403) ends a stored session; any other failure keeps it, says so, and the page gets
// through by itself once the gateway answers again.
import { after, afterEach, before, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  openPanelFromRow, openShell, registerAccount, startShellStandBehindProxy, storeToken, storedToken, waitForAgent,
} from './fixtures/shell/support.mjs';

const TROUBLE = 'Шлюз работает с ошибками';
// The page's pace of asking again after a failed start-up, and its limit for an answer: passed
// on the page's fake clock.
const RETRY_MS = 3000;
const ANSWER_LIMIT_MS = 15000;
let shell;
let accounts = 0;

before(async () => {
  shell = await startShellStandBehindProxy();
});

after(async () => {
  await shell?.close();
});

afterEach(() => {
  shell.proxy.heal();
});

/** The shell page open on a fresh account's stored session, not yet loaded with it; its clock
 * is a fake one that runs on by itself, and that a test moves on past a wait. */
async function pageWithStoredSession() {
  const page = await openShell(shell.browser, { integration: true });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.clock.install();
  const token = await registerAccount(`sick-gateway-${Date.now()}-${++accounts}@zelvora.local`, shell.stand.gatewayUrl);
  await storeToken(page, token);
  return { page, token, errors };
}

// One start-up call meets the fault; the other calls pass.
const START_UP_FAULTS = [
  ['a 500', '/me', { status: 500 }, 'kept'],
  ['a connection cut mid-answer', '/me/limits', 'cut', 'kept'],
  ['a redirect loop', '/me', 'redirect-loop', 'kept'],
  ['no answer within 15 s', '/me/limits', 'silent', 'kept'],
  ['an unparsable 200', '/me', 'unparsable', 'kept'],
  ['8 MB of "[" with status 200', '/me/limits', 'huge', 'kept'],
  ['a declared 50 MB body that stalls', '/me', 'huge-declared', 'kept'],
  ['a 401', '/me', { status: 401, body: { error: 'unauthorized' } }, 'dropped'],
  ['a 403', '/me/limits', { status: 403 }, 'dropped'],
];

for (const [name, path, fault, session] of START_UP_FAULTS) {
  test(`start-up meeting ${name} on ${path}: the session is ${session}`, async () => {
    const silent = fault === 'silent';
    const { page, token, errors } = await pageWithStoredSession();
    shell.proxy.fault(path, fault);
    const asked = shell.proxy.hits(path);
    await page.reload();
    if (silent) {
      await shell.proxy.waitForHits(path, asked + 1);
      await page.clock.runFor(ANSWER_LIMIT_MS);
    }

    if (session === 'dropped') {
      await page.getByRole('button', { name: 'Войти', exact: true }).waitFor();
      assert.equal(await storedToken(page), null);
    } else {
      await page.getByRole('heading', { name: TROUBLE }).waitFor();
      assert.match(await page.getByRole('alert').textContent(), /каждые 3 секунды/);
      assert.equal(await storedToken(page), token);
      if (!silent) {
        // It asks again by itself, and stays signed in meanwhile.
        await page.clock.runFor(RETRY_MS);
        await shell.proxy.waitForHits(path, asked + 2);
        assert.equal(await page.getByRole('heading', { name: TROUBLE }).count(), 1);
      }
      shell.proxy.heal();
      // The limits poll that met the silence is still held, and Chromium makes a later ask for
      // the same address wait behind it: the clock runs on past that one's limit too.
      await page.clock.runFor(silent ? ANSWER_LIMIT_MS : RETRY_MS);
      await waitForAgent(page);
      assert.equal(await storedToken(page), token);
    }
    assert.deepEqual(errors, []);
    await page.context().close();
  });
}

test('sign-out against a gateway that does not answer: the token goes at once, the calls follow in order', async () => {
  const { page, errors } = await pageWithStoredSession();
  await page.reload();
  await waitForAgent(page);
  const panel = await openPanelFromRow(page, page.frameLocator('iframe.znt').locator('[data-zelvora-account]'));
  shell.proxy.fault('/app/unbind-znt', 'silent');
  shell.proxy.fault('/auth/logout', 'silent');
  const unbinds = shell.proxy.hits('/app/unbind-znt');
  const logouts = shell.proxy.hits('/auth/logout');

  await panel.getByRole('button', { name: 'Выйти', exact: true }).click();
  // No waiting: the click itself removed the token and put up the sign-in card.
  assert.equal(await storedToken(page), null);
  assert.equal(await page.getByRole('button', { name: 'Войти', exact: true }).count(), 1);

  await shell.proxy.waitForHits('/app/unbind-znt', unbinds + 1);
  assert.equal(shell.proxy.hits('/auth/logout'), logouts);
  await page.clock.runFor(15000);
  await shell.proxy.waitForHits('/auth/logout', logouts + 1);
  // A start afresh in the same storage (the program quit and started again) finds no session.
  await page.reload();
  await page.getByRole('button', { name: 'Войти', exact: true }).waitFor();
  assert.equal(await storedToken(page), null);
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a poll answer that cannot be parsed leaves the shown limits as they were', async () => {
  const { page, errors } = await pageWithStoredSession();
  await page.reload();
  await waitForAgent(page);
  const panel = await openPanelFromRow(page, page.frameLocator('iframe.znt').locator('[data-zelvora-account]'));
  const shown = () => panel.evaluate((el) => ({
    rows: [...el.querySelectorAll('.limit-row')].map((row) => row.querySelector('.limit-head').textContent),
    freeDay: el.querySelector('.free-day p').textContent,
  }));
  const before = await shown();
  assert.ok(before.rows.length > 0);
  // Any moment without rows counts, even one the next good answer would cover up.
  await panel.evaluate((el) => {
    window.rowsLost = false;
    new MutationObserver(() => {
      if (!el.querySelector('.limit-row')) window.rowsLost = true;
    }).observe(el, { childList: true, subtree: true, characterData: true });
  });

  for (const fault of ['unparsable', 'huge']) {
    shell.proxy.fault('/me/limits', fault);
    const asked = shell.proxy.hits('/me/limits');
    const answered = page.waitForResponse((response) => response.url().endsWith('/me/limits'));
    await page.clock.runFor(15000);
    await shell.proxy.waitForHits('/me/limits', asked + 1);
    await answered.catch(() => {});
  }
  // One good tick after the bad ones: the page has dealt with them by the time it answers.
  shell.proxy.heal();
  const good = page.waitForResponse((response) => response.url().endsWith('/me/limits') && response.ok());
  await page.clock.runFor(15000);
  await good;

  assert.equal(await page.evaluate(() => window.rowsLost), false);
  assert.deepEqual(await shown(), before);
  assert.deepEqual(errors, []);
  await page.context().close();
});
