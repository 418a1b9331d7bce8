// What the user was typing, kept by the integration script for a restart of the web process for
// a screen reader, in real Chromium: back only on that restart, gone once sent however it was
// sent, and never written into another origin's storage.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { html, useFixtures } from './fixtures/integration/harness.mjs';

const env = useFixtures();

// The agent frame as the shell page shows it: its first profile message, to the agent's origin
// only, says whether the program restarted the window for a reader (the address says so).
const SHELL = html(`<input id="top"><iframe id="agent" style="width:900px;height:500px"></iframe>
<script>
  const frame = document.getElementById('agent');
  const frameOrigin = new URL(new URLSearchParams(location.search).get('frame')).origin;
  frame.addEventListener('load', () => frame.contentWindow.postMessage(
    { type: 'zelvora-profile', email: 'user@example.org', restartedForReader: location.hash === '#restarted-for-reader' },
    frameOrigin));
  frame.src = new URLSearchParams(location.search).get('frame');
</script>`);

// A composer without a form: Enter or the button sends, and the page empties the box itself.
const composer = (guest) => html(`<input id="before"><textarea id="box"></textarea><button id="send">Send</button>
<iframe src="${guest}" style="width:300px;height:60px"></iframe>
<script>
  const box = document.getElementById('box');
  window.seen = [];
  window.addEventListener('message', (event) => window.seen.push(event.data && event.data.type));
  const send = () => { box.value = ''; };
  box.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.shiftKey) { event.preventDefault(); send(); }
  });
  document.getElementById('send').addEventListener('click', send);
</script>`);

function servePages() {
  env.fixtures.page('/drafts-shell.html', SHELL);
  env.fixtures.page('/composer.html', composer(`${env.fixtures.other}/guest.html`));
  env.fixtures.page('/guest.html', html('<input id="guest">'));
}

const RESTARTED = '#restarted-for-reader';
let loads = 0;

/**
 * Loads the shell page in the tab (anew each time, as the program's restart does, with the
 * restart's mark in the address or not) and waits until the agent frame has heard its profile.
 */
async function load(page, how) {
  servePages();
  const frameAddress = encodeURIComponent(`${env.fixtures.agent}/composer.html`);
  loads += 1;
  await page.goto(`${env.fixtures.other}/drafts-shell.html?frame=${frameAddress}&load=${loads}${how === 'restart' ? RESTARTED : ''}`);
  const frame = page.frames().find((candidate) => candidate.url().startsWith(`${env.fixtures.agent}/`));
  await frame.waitForFunction(() => window.seen && window.seen.includes('zelvora-profile'));
  return frame;
}

/** Waits until the frame's page has run what its last key or click left for later. */
const settle = (frame) => frame.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));

const typeDraft = async (page, frame, from, key) => {
  await frame.focus(from);
  await page.keyboard.press(key);
  assert.equal(await frame.evaluate(() => document.activeElement.id), 'box');
  await page.keyboard.type('draft words');
};

const CASES = [
  // [what happens after typing, reloads that follow, the box after the last one]
  ['nothing (the box reached by Tab)', null, ['restart'], 'draft words'],
  ['nothing (the box reached by Shift+Tab)', null, ['restart'], 'draft words', '#send', 'Shift+Tab'],
  ['nothing, and a second restart', null, ['restart', 'restart'], 'draft words'],
  ['sent with Enter', (page) => page.keyboard.press('Enter'), ['restart'], ''],
  ['sent with the button', (page, frame) => frame.click('#send'), ['restart'], ''],
  ['emptied by the user', (page) => page.keyboard.press('Control+A').then(() => page.keyboard.press('Backspace')), ['restart'], ''],
  ['nothing', null, ['reload'], ''],
  ['nothing', null, ['reload', 'restart'], ''],
];

for (const [done, act, loads, expected, from = '#before', key = 'Tab'] of CASES) {
  test(`typed, then ${done}, then ${loads.join(' and ')}: the box holds "${expected}"`, async () => {
    const page = await env.context.newPage();
    let frame = await load(page, 'open');
    await typeDraft(page, frame, from, key);
    if (act) {
      await act(page, frame);
      await settle(frame);
    }
    for (const how of loads) frame = await load(page, how);
    assert.equal(await frame.evaluate(() => document.getElementById('box').value), expected);
    await page.close();
  });
}

test('nothing is kept in the shell page, a nested page, or another page in the agent frame', async () => {
  const page = await env.context.newPage();
  const agent = await load(page, 'open');
  const guest = page.frames().find((candidate) => candidate.url() === `${env.fixtures.other}/guest.html`);
  await page.locator('#top').fill('at the top');
  await guest.locator('#guest').fill('in a nested page');
  const navigated = page.waitForEvent('framenavigated', (frame) => frame.url().endsWith('?in-frame'));
  await agent.evaluate((address) => { location.href = address; }, `${env.fixtures.other}/guest.html?in-frame`);
  const inFrame = await navigated;
  await inFrame.waitForLoadState();
  await inFrame.locator('#guest').fill('in the agent frame');
  const drafts = () => Object.keys(sessionStorage).filter((key) => key.startsWith('zelvora-draft:'));
  assert.deepEqual(await page.evaluate(drafts), []);
  await page.close();
});
