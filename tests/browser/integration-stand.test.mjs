// The integration script on the stand's own agent page, in real Chromium: the brand swaps, the
// hidden sign-in button and label, the icon, and the account row through a collapse and back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startBrowser, readRow, LOGO } from './fixtures/integration/harness.mjs';
import { startStandWithBrowser } from './lib/stand.mjs';

let env;

before(async () => {
  // Only the agent needs its real port here; the gateway takes a free one.
  env = await startStandWithBrowser({ gatewayPort: 0, agentPort: 3080 }, startBrowser);
});

after(() => env?.close());

test('the stand agent page is rebranded and keeps one account row through collapse and expansion', async () => {
  const context = await env.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(env.stand.agentUrl + '/');

  const patched = await page.evaluate(() => ({
    title: document.title,
    slots: [...document.querySelectorAll('[data-slot*="brand"]')].map((slot) =>
      [slot.style.display, slot.nextElementSibling.getAttribute('data-zelvora')]),
    login: document.getElementById('login').style.display,
    badge: document.querySelector('.badge').style.display,
    icons: [...document.querySelectorAll('link[rel="icon"]')].map((link) => link.href),
  }));
  assert.deepEqual(patched, {
    title: 'Zelvora',
    slots: [['none', '1'], ['none', '1'], ['none', '1']],
    login: 'none',
    badge: 'none',
    icons: [LOGO],
  });

  await page.evaluate(() => {
    window.postMessage({ type: 'zelvora-profile', email: 'demo@zelvora.local' }, '*');
    window.postMessage({ type: 'zelvora-limits', email: 'demo@zelvora.local', windows: [{ id: '5h', left_pct: 62.4 }, { id: '7d', left_pct: 80 }] }, '*');
  });
  await page.waitForFunction(() => document.querySelector('[data-zelvora-account]')?.dataset.sig === 'demo@zelvora.local|62|0|0|#6f93c8');
  let row = await readRow(page);
  assert.deepEqual([row.count, row.parent, row.email, row.usage, row.title],
    [1, 'footer-actions', 'demo@zelvora.local', '62%', 'Осталось — 5 часов: 62% · неделя: 80%']);

  // The page re-renders its sidebar once the width transition ends; that pass moves the row.
  for (const [compact, parent, previous] of [['1', 'sidebar-footer', 'footer-actions'], ['0', 'footer-actions', null]]) {
    await page.click('#collapse');
    await page.waitForFunction((mode) => document.querySelector('[data-zelvora-account]')?.dataset.compact === mode, compact);
    row = await readRow(page);
    assert.deepEqual([row.count, row.parent, row.previous], [1, parent, previous], `compact ${compact}`);
  }
  await context.close();
});

test('the stand page keeps its own sign-in button hidden at larger text, and shows it to no one', async () => {
  // Larger system text leaves the window as it is in device pixels and gives the page fewer CSS
  // pixels; the sidebar's foot, where the button sits, stays at the bottom of the viewport.
  for (const [width, height] of [[1280, 840], [980, 640]]) {
    for (const scale of [1, 1.5, 2]) {
      const viewport = { width: Math.round(width / scale), height: Math.round(height / scale) };
      const context = await env.browser.newContext({ viewport, deviceScaleFactor: scale });
      const page = await context.newPage();
      await page.goto(env.stand.agentUrl + '/');
      await page.waitForFunction(() => document.querySelector('[data-zelvora-account]'));
      const login = await page.evaluate(() => {
        const button = document.getElementById('login');
        const hidden = button.style.display;
        button.style.display = '';
        const { left, top } = button.getBoundingClientRect();
        return { hidden, left: Math.round(left), top: Math.round(top) };
      });
      assert.equal(login.hidden, 'none', `${width}x${height} at ${scale}x: ${JSON.stringify(login)}`);
      await context.close();
    }
  }
});
