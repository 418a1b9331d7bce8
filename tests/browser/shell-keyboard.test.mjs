// The shell page by keyboard in real Chromium against the stand: the focus after a sign-in,
// and the account panel opened, used and closed from the keyboard with the focus where it belongs.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { AGENT_ORIGIN, openShell, signedInWithRow, startShellStand, waitForAgent } from './fixtures/shell/support.mjs';

let shell;

before(async () => {
  shell = await startShellStand();
});

after(async () => {
  await shell?.close();
});

const agentFrame = (page) => page.frames().find((frame) => frame.url().startsWith(AGENT_ORIGIN));

/** Where the focus is: in the panel, on the account row inside the frame, or elsewhere. */
async function focusIsOn(page) {
  const inShell = await page.evaluate(() => {
    const active = document.activeElement;
    if (active?.getAttribute('role') === 'dialog') return 'panel';
    if (active?.closest('.limits-panel')) return `panel: ${active.textContent}`;
    return active?.tagName === 'IFRAME' ? 'frame' : active?.tagName ?? 'none';
  });
  if (inShell !== 'frame') return inShell;
  return agentFrame(page).evaluate(() =>
    (document.activeElement?.hasAttribute('data-zelvora-account') ? 'row' : `frame: ${document.activeElement?.tagName}`));
}

const panelOf = (page) => page.getByRole('dialog', { name: 'Аккаунт и лимиты' });

test('after a sign-in by keyboard alone a note says the agent is ready, and the first Tab lands in its message box', async () => {
  const page = await openShell(shell.browser, { integration: true });
  // The card renders after the load event: keys pressed before it would land elsewhere.
  await page.getByRole('button', { name: 'Войти', exact: true }).waitFor();
  for (let press = 0; press < 5; press += 1) await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Войти');
  await page.keyboard.press('Enter');
  await waitForAgent(page);
  await page.waitForFunction(() => document.activeElement?.textContent === 'Агент готов. Tab — поле сообщения.');
  // The agent's page puts its sidebar's controls before the message box.
  await page.keyboard.press('Tab');
  await agentFrame(page).waitForFunction(() => document.activeElement?.id === 'prompt');
  // The note fades from sight but stays in the document, where a screen reader keeps its objects.
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.ready-note')).opacity === '0');
  await page.context().close();
});

const OPENERS = [
  ['Enter on the row', (page) => page.keyboard.press('Enter')],
  ['Space on the row', (page) => page.keyboard.press(' ')],
  ['the hot key in the agent frame', (page) => page.keyboard.press('Control+Shift+KeyL')],
];
const CLOSERS = [
  ['Escape', (page) => page.keyboard.press('Escape')],
  ['the close button', async (page) => {
    // The account line comes first, then the close button.
    await page.keyboard.press('Tab');
    await page.keyboard.press('Tab');
    assert.equal(await focusIsOn(page), 'panel: ×');
    await page.keyboard.press('Enter');
  }],
  ['the hot key in the panel', (page) => page.keyboard.press('Control+Shift+KeyL')],
];

for (const [index, [opener, open]] of OPENERS.entries()) {
  const [closer, close] = CLOSERS[index];
  test(`opened by ${opener}, the panel takes the focus; closed by ${closer}, it gives it back to the row`, async () => {
    const { page, row } = await signedInWithRow(shell.browser);
    await row.focus();
    assert.equal(await focusIsOn(page), 'row');
    await open(page);
    await panelOf(page).waitFor();
    assert.equal(await focusIsOn(page), 'panel');
    assert.equal(await panelOf(page).evaluate((el) => getComputedStyle(el).outlineStyle), 'solid', 'a ring shows the focus');
    await page.frameLocator('iframe.znt').locator('[data-zelvora-account][aria-expanded="true"]').waitFor();
    await close(page);
    await panelOf(page).waitFor({ state: 'detached' });
    // The frame puts the focus back on the row when the page's message arrives.
    await agentFrame(page).waitForFunction(() => document.activeElement?.hasAttribute('data-zelvora-account'));
    assert.equal(await focusIsOn(page), 'row');
    await page.context().close();
  });
}

test('Tab and Shift+Tab go round the open panel and never leave it', async () => {
  const { page, row } = await signedInWithRow(shell.browser);
  await row.focus();
  await page.keyboard.press('Enter');
  await panelOf(page).locator('.limit-row').first().waitFor();
  // Every line (account, each window, the free day) is a stop as well as every control.
  const stops = await panelOf(page).evaluate((el) => el.querySelectorAll('[data-panel-line], button:not([disabled]), a[href]').length);
  const forward = [];
  for (let press = 0; press <= stops; press += 1) {
    await page.keyboard.press('Tab');
    forward.push(await focusIsOn(page));
  }
  assert.ok(forward.every((stop) => stop.startsWith('panel')), forward.join(' | '));
  assert.equal(forward[stops], forward[0], 'Tab goes round');
  const controls = forward.filter((stop) => ['panel: ×', 'panel: Включить', 'panel: Сайт', 'panel: Выйти'].includes(stop));
  assert.deepEqual(controls.slice(0, 4), ['panel: ×', 'panel: Включить', 'panel: Сайт', 'panel: Выйти']);
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focusIsOn(page), 'panel: Выйти');
  await page.context().close();
});

test('a click opens the panel without taking the focus, and a click inside it draws no outline', async () => {
  const { page, row } = await signedInWithRow(shell.browser);
  await row.click();
  const panel = panelOf(page);
  await panel.waitFor();
  assert.equal(await focusIsOn(page), 'row');
  await panel.locator('.lp-caption').click();
  const seen = await panel.evaluate((el) => ({ focused: document.activeElement === el, outline: getComputedStyle(el).outlineStyle }));
  assert.deepEqual(seen, { focused: true, outline: 'none' });
  await page.context().close();
});
