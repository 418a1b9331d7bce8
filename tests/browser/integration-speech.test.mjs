// What the integration script does for a screen reader in real Chromium: what the agent's page
// adds to its live regions is posted for the program to say (a stand-in for the program's message
// handler records it), and a text field that loses the focus is laid out anew, keeping what it held.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { html, useFixtures } from './fixtures/integration/harness.mjs';

const env = useFixtures();

// The program's handler, as the page's world sees it when the script posts.
const RECORDER = '<script>window.posted = []; window.webkit = { messageHandlers: { zelvoraAnnounce: { postMessage: (message) => window.posted.push(message) } } };</script>';

const LIVE_PAGE = html(`
  <ol id="log" aria-live="polite"></ol>
  <div id="alerts" role="alert"></div>
  <div id="quiet"></div>
  <p id="off" aria-live="off"></p>
  ${RECORDER}`);

/**
 * The live page in the shell fixture's frame, or at `where` ('top', or a frame of another
 * origin), on a fake clock: what is posted is known without waiting, every timer runs at once.
 */
async function livePage(where = 'agent frame') {
  env.fixtures.page('/live.html', LIVE_PAGE);
  const page = await env.context.newPage();
  await page.clock.install();
  const agentAddress = `${env.fixtures.agent}/live.html`;
  let frame = page.mainFrame();
  if (where === 'top') {
    await page.goto(agentAddress);
  } else {
    const origin = where === 'agent frame' ? env.fixtures.agent : env.fixtures.other;
    const shellOrigin = where === 'agent frame' ? env.fixtures.other : env.fixtures.agent;
    await page.goto(`${shellOrigin}/shell.html?frame=${encodeURIComponent(`${origin}/live.html`)}`);
    frame = page.frames().find((candidate) => candidate !== page.mainFrame() && candidate.url().startsWith(origin));
  }
  /** Runs `change` in the page, lets every timer run, and returns what was posted meanwhile. */
  const postedFor = async (change, argument) => {
    await frame.evaluate(change, argument);
    await page.clock.runFor(5000);
    return frame.evaluate(() => window.posted.splice(0));
  };
  return { page, frame, postedFor };
}

test('a reply that streams into a live list is posted once, as text, when it has settled', async () => {
  const { page, frame, postedFor } = await livePage();
  await frame.evaluate(() => document.getElementById('log').append(document.createElement('li')));
  const words = ['Это ', 'ответ ', '<b>по</b> ', 'частям.\n\n   ', '<span aria-hidden="true">★</span>Готово.'];
  for (const word of words) {
    await frame.evaluate((html) => document.querySelector('#log li').insertAdjacentHTML('beforeend', html), word);
    await page.clock.runFor(300);
  }
  // A text edited in place streams too.
  const posted = await postedFor(() => { document.querySelector('#log li').lastChild.data = 'Готово!'; });
  assert.deepEqual(posted, [{ text: 'Это ответ по частям. Готово!', politeness: 'polite' }]);
  // What comes after it has settled is said on its own.
  assert.deepEqual(await postedFor(() => document.querySelector('#log li').append(' Ещё.')), [{ text: 'Ещё.', politeness: 'polite' }]);
  await page.close();
});

test('regions of every kind are posted with their politeness; other changes are not', async () => {
  const { page, postedFor } = await livePage();
  // A region the page makes later is watched from the script's next pass on.
  const madeLater = ([attribute, value]) => {
    const region = document.createElement('div');
    region.setAttribute(attribute, value);
    document.body.append(region);
    setTimeout(() => { region.textContent = `${value} later`; }, 1000);
  };
  const cases = [
    ['an alert', () => { document.getElementById('alerts').textContent = 'Ошибка сети'; }, undefined, [{ text: 'Ошибка сети', politeness: 'assertive' }]],
    ['a status made later', madeLater, ['role', 'status'], [{ text: 'status later', politeness: 'polite' }]],
    ['an assertive region made later', madeLater, ['aria-live', 'assertive'], [{ text: 'assertive later', politeness: 'assertive' }]],
    ['a log made later', madeLater, ['role', 'log'], [{ text: 'log later', politeness: 'polite' }]],
    ['text outside every region', () => { document.getElementById('quiet').textContent = 'тихо'; }, undefined, []],
    ['a region turned off', () => { document.getElementById('off').textContent = 'выкл'; }, undefined, []],
    ['nothing but space', () => { document.getElementById('log').append(document.createElement('li'), ' \n '); }, undefined, []],
    ['something removed', () => { document.getElementById('alerts').firstChild?.remove(); }, undefined, []],
  ];
  for (const [name, change, argument, expected] of cases) {
    assert.deepEqual(await postedFor(change, argument), expected, name);
  }
  await page.close();
});

test('only the agent page in the shell page\'s frame posts', async () => {
  for (const [where, expected] of [['agent frame', 1], ['top', 0], ['frame of another origin', 0]]) {
    const { page, postedFor } = await livePage(where);
    const posted = await postedFor(() => { document.getElementById('alerts').textContent = 'Ошибка'; });
    assert.equal(posted.length, expected, where);
    await page.close();
  }
});

test('a text field that loses the focus is laid out anew and keeps its value, selection and listeners', async () => {
  env.fixtures.page('/fields.html', html(`
    <textarea id="area"></textarea>
    <input id="styled" style="display: inline-block; color: red">
    <input id="secret" type="password">
    <div id="editable" contenteditable="true"></div>
    <button id="away">away</button>
    <script>
      window.heard = [];
      for (const field of document.querySelectorAll('textarea, input, [contenteditable]')) {
        field.addEventListener('input', () => window.heard.push(field.id));
      }
    </script>`));
  const page = await env.context.newPage();
  await page.goto(`${env.fixtures.agent}/fields.html`);
  // A field the page makes once it runs counts too.
  await page.evaluate(() => {
    const made = document.createElement('textarea');
    made.id = 'made';
    made.addEventListener('input', () => window.heard.push('made'));
    document.body.prepend(made);
  });
  for (const id of ['area', 'styled', 'secret', 'editable', 'made']) {
    const field = page.locator(`#${id}`);
    await field.click();
    await page.keyboard.type('hello');
    const before = await page.evaluate((name) => {
      const element = document.getElementById(name);
      window.styles = [];
      new MutationObserver((records) => window.styles.push(...records.map((record) => record.oldValue)))
        .observe(element, { attributes: true, attributeFilter: ['style'], attributeOldValue: true });
      if ('setSelectionRange' in element && element.type !== 'number') element.setSelectionRange(1, 3);
      return element.getAttribute('style');
    }, id);
    await page.locator('#away').focus();
    await page.waitForFunction(() => window.styles.length >= 2);
    const seen = await page.evaluate((name) => {
      const element = document.getElementById(name);
      return {
        hidden: /display:\s*none/.test(window.styles[1]),
        style: element.getAttribute('style'),
        value: element.value ?? element.textContent,
        selection: 'selectionStart' in element ? [element.selectionStart, element.selectionEnd] : null,
      };
    }, id);
    assert.deepEqual(seen, {
      hidden: true,
      style: before,
      value: 'hello',
      selection: id === 'editable' ? null : [1, 3],
    }, id);
    await field.click();
    await page.keyboard.press('End');
    await page.keyboard.type('!');
    assert.equal(await page.evaluate((name) => window.heard.filter((heard) => heard === name).length, id), 6, `${id}: the page still hears it`);
  }
  await page.close();
});
