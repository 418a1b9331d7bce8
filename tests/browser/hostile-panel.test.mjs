// The account panel and the setup screen in real Chromium against the stand, with the gateway's
// answers swapped for hostile ones: a 10,000-character or markup e-mail, and 10,000 windows
// with odd shares (shares that are no number fail the whole answer: see the web unit tests).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { GATEWAY, LONG_EMAIL_HEAD, openPanelFromRow, openShell, readPanelHead, shot, signInAsNewAccount, signedInWithRow, startShellStand, waitForAgent } from './fixtures/shell/support.mjs';

const LONG_EMAIL = `${'a'.repeat(9990)}@zelvora.x`;
const MARKUP_EMAIL = '<img src=x onerror="window.pwned=1"><b>bold</b>@evil';
let shell;

before(async () => {
  shell = await startShellStand();
});

after(async () => {
  await shell?.close();
});

/** Answers a gateway call with the real answer passed through `change`. */
function changedAnswer(change) {
  return async (route) => {
    const real = await route.fetch();
    await route.fulfill({ response: real, json: change(await real.json()) });
  };
}

/**
 * A signed-in shell whose gateway answers for `path` pass through `change` from now on; the
 * page starts again so that its start-up reads them. Uncaught page errors are collected.
 */
async function withChangedAnswer(path, change) {
  const { page } = await signedInWithRow(shell.browser);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.route(GATEWAY + path, changedAnswer(change));
  await page.reload();
  await waitForAgent(page);
  const row = page.frameLocator('iframe.znt').locator('[data-zelvora-account]');
  return { page, row, errors };
}

test('a 10,000-character or markup e-mail: text on one line in the panel head and in the row', async () => {
  for (const email of [LONG_EMAIL, MARKUP_EMAIL]) {
    const { page, row, errors } = await withChangedAnswer('/me', (profile) => ({ ...profile, email }));
    await page.frameLocator('iframe.znt').locator('.zel-email', { hasText: email.slice(0, 40) }).waitFor();
    const rowBox = await row.boundingBox();
    const panel = await openPanelFromRow(page, row);
    assert.equal(await panel.locator('.lp-who strong').textContent(), email);
    assert.equal(await panel.locator('.lp-head img, .lp-head b').count(), 0);
    const head = await readPanelHead(panel);
    assert.deepEqual(head, { ...LONG_EMAIL_HEAD, cut: head.cut }, email.slice(0, 20));
    // The row stays as high as the panel's placement counted on.
    assert.ok(rowBox.height < 40, `row ${rowBox.height} px high`);
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.deepEqual(errors, []);
    await shot(page, `hostile-email-${email.length}`);
    await page.context().close();
  }
});

test('10,000 windows with odd shares: a row each, the panel scrolls inside', async (t) => {
  const shares = [62.4, 42, 12.5, 0, -5, 120];
  const { page, row, errors } = await withChangedAnswer('/me/limits', (limits) => ({
    ...limits,
    windows: Array.from({ length: 10000 }, (_, i) => ({ id: i % 7 ? `w${i}` : '5h', left_pct: shares[i % shares.length], resets_at: null })),
  }));
  const started = Date.now();
  const panel = await openPanelFromRow(page, row);
  await panel.locator('.limit-row').nth(9999).waitFor({ state: 'attached' });
  t.diagnostic(`panel with 10,000 rows shown ${Date.now() - started} ms after the click`);
  const figures = await panel.locator('.limit-head strong').evaluateAll((all) => all.slice(0, 6).map((el) => el.textContent));
  assert.deepEqual(figures, ['62%', '42%', '13%', '0%', '-5%', '120%']);
  const box = await panel.evaluate((el) => ({ height: Math.round(el.getBoundingClientRect().height), scrolls: el.scrollHeight > el.clientHeight }));
  assert.deepEqual(box, { height: (await page.evaluate(() => innerHeight)) - 104, scrolls: true });
  // The row beside it shows the lowest share that is a number.
  await page.frameLocator('iframe.znt').locator('.zel-usage', { hasText: '-5%' }).waitFor();
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('a 10,000-character e-mail on the setup screen: one line, the heading and "выйти" in view', async () => {
  const page = await openShell(shell.browser);
  await page.route(`${GATEWAY}/app/runtime`, (route) => route.fulfill({ json: { znt_url: '' } }));
  await page.route(`${GATEWAY}/me`, changedAnswer((profile) => ({ ...profile, email: LONG_EMAIL })));
  await signInAsNewAccount(page, `setup-${Date.now()}@zelvora.local`);
  const email = page.locator('.setup-email', { hasText: LONG_EMAIL });
  await email.waitFor();
  const layout = await page.evaluate(() => {
    const inView = (selector) => {
      const box = document.querySelector(selector).getBoundingClientRect();
      return box.left >= 0 && box.right <= innerWidth;
    };
    const line = document.querySelector('.setup-email');
    return {
      pageScrolls: document.documentElement.scrollWidth > innerWidth,
      heading: inView('.setup h2'),
      signOut: inView('.setup .lp-link'),
      oneLine: line.getBoundingClientRect().height < 2 * parseFloat(getComputedStyle(line).fontSize),
      cut: line.scrollWidth > line.clientWidth,
    };
  });
  assert.deepEqual(layout, { pageScrolls: false, heading: true, signOut: true, oneLine: true, cut: true });
  await shot(page, 'hostile-setup-email');
  await page.context().close();
});
