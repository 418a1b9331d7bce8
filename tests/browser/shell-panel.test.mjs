// The account panel in real Chromium against the stand, opened the way the user opens it:
// through the account row that the injected integration script builds in the agent frame.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { openShell, shot, signInAsNewAccount, startShellStand, storedToken, waitForAgent } from './fixtures/shell/support.mjs';

let shell;
let accounts = 0;

before(async () => {
  shell = await startShellStand();
});

after(async () => {
  await shell?.close();
});

async function signedInWithRow(options = {}, mailbox = `panel-${Date.now()}-${++accounts}`) {
  const page = await openShell(shell.browser, { integration: true, ...options });
  await signInAsNewAccount(page, `${mailbox}@zelvora.local`);
  await waitForAgent(page);
  const row = page.frameLocator('iframe.znt').locator('[data-zelvora-account]');
  await row.waitFor();
  return { page, row };
}

async function openPanelFromRow(page, row) {
  await row.click();
  const panel = page.getByRole('dialog', { name: 'Аккаунт и лимиты' });
  await panel.waitFor();
  await panel.locator('.limit-row').first().waitFor();
  return panel;
}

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
  const head = await panel.evaluate((el) => {
    const who = el.querySelector('.lp-who strong');
    const close = el.querySelector('.lp-close').getBoundingClientRect();
    const box = el.getBoundingClientRect();
    const style = getComputedStyle(who);
    return {
      cut: who.scrollWidth > who.clientWidth,
      textOverflow: style.textOverflow,
      oneLine: who.getBoundingClientRect().height < 2 * parseFloat(style.fontSize),
      closeSize: [close.width, close.height],
      closeGapToRight: Math.round(box.right - close.right),
    };
  });
  assert.deepEqual(head, {
    cut: true,
    textOverflow: 'ellipsis',
    oneLine: true,
    closeSize: [22, 22],
    closeGapToRight: 15, // the panel's border and padding
  });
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
