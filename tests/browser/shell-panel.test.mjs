// The account panel in real Chromium against the stand, opened the way the user opens it:
// through the account row that the injected integration script builds in the agent frame.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { LONG_EMAIL_HEAD, openPanelFromRow, readPanelHead, shot, signedInWithRow as signedInWithRowOf, startShellStand, storedToken } from './fixtures/shell/support.mjs';

let shell;

before(async () => {
  shell = await startShellStand();
});

after(async () => {
  await shell?.close();
});

const signedInWithRow = (options, mailbox) => signedInWithRowOf(shell.browser, options, mailbox);

test('the row opens the panel just above itself, and the free day switches on', async () => {
  const { page, row } = await signedInWithRow();
  const panel = await openPanelFromRow(page, row);

  const rowBox = await row.boundingBox();
  const place = await panel.evaluate((el) => ({ left: el.style.left, bottom: el.style.bottom }));
  const innerHeight = await page.evaluate(() => innerHeight);
  assert.deepEqual(place, {
    left: `${Math.max(8, Math.round(rowBox.x))}px`,
    bottom: `${Math.max(56, innerHeight - Math.round(rowBox.y) + 6)}px`,
  });
  // The row learns the panel state from the page's message, a moment later.
  await page.frameLocator('iframe.znt').locator('[data-zelvora-account][data-open="1"]').waitFor();
  await shot(page, 'panel');

  const button = panel.locator('.free-day .lp-btn');
  assert.equal(await button.textContent(), 'Включить');
  await button.click();
  await panel.locator('.free-day .lp-btn', { hasText: 'Активен' }).waitFor();
  assert.equal(await button.isDisabled(), true);
  assert.match(await panel.locator('.free-day p').textContent(), /^активен до \d\d\.\d\d, \d\d:\d\d$/);
  await shot(page, 'panel-free-day');

  await row.click();
  await panel.waitFor({ state: 'detached' });
  await page.context().close();
});

test('a press elsewhere in the agent frame closes the panel', async () => {
  const { page, row } = await signedInWithRow();
  const panel = await openPanelFromRow(page, row);
  await page.frameLocator('iframe.znt').locator('main, body').first().click({ position: { x: 600, y: 200 } });
  await panel.waitFor({ state: 'detached' });
  await page.frameLocator('iframe.znt').locator('[data-zelvora-account][data-open="0"]').waitFor();
  await page.context().close();
});

test('signing out from the panel returns to sign-in and forgets the token', async () => {
  const { page, row } = await signedInWithRow();
  const panel = await openPanelFromRow(page, row);
  await panel.getByRole('button', { name: 'Выйти' }).click();
  await page.getByRole('button', { name: 'Войти', exact: true }).waitFor();
  assert.equal(await storedToken(page), null);
  await page.context().close();
});

test('a long e-mail is cut with an ellipsis on one line, the close button in its place', async () => {
  const { page, row } = await signedInWithRow({}, `a-remarkably-long-mailbox-name-for-the-panel-head-${Date.now()}`);
  const panel = await openPanelFromRow(page, row);
  assert.deepEqual(await readPanelHead(panel), LONG_EMAIL_HEAD);
  await shot(page, 'panel-long-email');
  await page.context().close();
});

test('the panel scrolls inside itself when taller than the window less 104 px', async () => {
  const { page, row } = await signedInWithRow({ viewport: { width: 1100, height: 330 } });
  const panel = await openPanelFromRow(page, row);
  const box = await panel.evaluate((el) => {
    const style = getComputedStyle(el);
    return {
      height: Math.round(el.getBoundingClientRect().height),
      scrolls: el.scrollHeight > el.clientHeight,
      overflowY: style.overflowY,
      overscroll: style.overscrollBehaviorY,
    };
  });
  assert.deepEqual(box, { height: 330 - 104, scrolls: true, overflowY: 'auto', overscroll: 'contain' });
  await page.context().close();
});

test('one separator between the last limit row and the free day; bars glide', async () => {
  const { page, row } = await signedInWithRow();
  const panel = await openPanelFromRow(page, row);
  const lines = await panel.evaluate((el) => ({
    rows: [...el.querySelectorAll('.limit-row')].map((r) => getComputedStyle(r).borderBottomWidth),
    freeDayTop: getComputedStyle(el.querySelector('.free-day')).borderTopWidth,
    transition: ['transitionProperty', 'transitionDuration', 'transitionTimingFunction']
      .map((name) => getComputedStyle(el.querySelector('.bar-fill'))[name]),
  }));
  assert.deepEqual(lines, {
    rows: ['1px', '1px', '0px'],
    freeDayTop: '1px',
    transition: ['width', '0.4s', 'ease'],
  });
  await page.context().close();
});
