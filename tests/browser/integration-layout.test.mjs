// The integration script's passes on a long agent page never make the engine lay the page out
// more than once: every size and place is read before anything is written. A probe in the page
// counts the forced layouts, a geometry read that follows a change of the document, rather than
// timing anything.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtures, nextPass } from './fixtures/integration/harness.mjs';

const env = useFixtures();
const ENTRIES = 5000;

// Runs before the page's own content. A change of the document leaves the engine's layout out of
// date; the next read of a size or place then has to lay the page out at once.
const LAYOUT_PROBE = `(() => {
  const probe = { forced: 0, firstPass: -1 };
  window.layoutProbe = probe;
  const changes = new MutationObserver(() => {});
  changes.observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
  const counted = (read) => function (...args) {
    if (changes.takeRecords().length) probe.forced += 1;
    return read.apply(this, args);
  };
  const wrapMethod = (owner, name) => { owner[name] = counted(owner[name]); };
  const wrapGetter = (owner, name) => {
    const descriptor = Object.getOwnPropertyDescriptor(owner, name) || Object.getOwnPropertyDescriptor(Object.getPrototypeOf(owner), name);
    Object.defineProperty(owner, name, { ...descriptor, get: counted(descriptor.get) });
  };
  wrapMethod(Element.prototype, 'getBoundingClientRect');
  wrapMethod(Element.prototype, 'getClientRects');
  wrapMethod(window, 'getComputedStyle');
  for (const name of ['offsetWidth', 'offsetHeight', 'offsetTop', 'offsetLeft']) wrapGetter(HTMLElement.prototype, name);
  for (const name of ['clientWidth', 'clientHeight', 'scrollWidth', 'scrollHeight']) wrapGetter(Element.prototype, name);
  for (const name of ['innerWidth', 'innerHeight']) wrapGetter(window, name);
  probe.reset = () => { changes.takeRecords(); probe.forced = 0; };
  // After the script's own start-up on the same event: what the first pass cost.
  window.addEventListener('DOMContentLoaded', () => { probe.firstPass = probe.forced; });
})();`;

function longAgentPage(entries) {
  const list = Array.from({ length: entries }, (_, i) =>
    `<div class="entry"><span>Беседа ${i + 1}</span> <span>вчера</span></div>`).join('');
  return `<!doctype html><html><head><meta charset="utf-8"><title>DeepSeek Chat</title>
<script src="/counter.js"></script></head><body style="margin:0">
<div style="display:flex;height:100vh"><div id="column" style="width:260px;overflow:auto">
<nav data-slot="sidebar"><span data-slot="sidebar.brand.mark">DS</span><span data-slot="sidebar.brand.name">DeepSeek</span>
<div id="entries">${list}</div>
<div id="footer"><div id="actions"><button data-slot="sidebar.footer.action">Настройки</button></div>
<button style="position:absolute;left:10px;top:600px">Войти</button></div></nav></div>
<main style="flex:1"><div><span>Preview</span></div><div data-slot="conversation.hero.brand.mark">DS</div>
<p id="reply"></p></main></div></body></html>`;
}

test('every pass on a long agent page costs at most one forced layout, the first one included', async () => {
  env.fixtures.page('/long', longAgentPage(ENTRIES));
  const context = await env.chromium.newContext();
  await context.addInitScript({ content: LAYOUT_PROBE });
  const page = await context.newPage();
  await page.goto(`${env.fixtures.agent}/long`);
  await page.waitForFunction(() => window.layoutProbe.firstPass >= 0);
  // The first pass did all its work: the marks, the hidden sign-in button and label, the row.
  assert.deepEqual(await page.evaluate(() => ({
    row: document.querySelectorAll('[data-zelvora-account]').length,
    signIn: [...document.querySelectorAll('button')].find((b) => b.textContent === 'Войти').style.display,
    preview: document.querySelector('main > div').style.display,
    holders: document.querySelectorAll('[data-slot] + span[data-zelvora="1"]').length,
  })), { row: 1, signIn: 'none', preview: 'none', holders: 3 });
  assert.ok(await page.evaluate(() => window.layoutProbe.firstPass) <= 1,
    `first pass: ${await page.evaluate(() => window.layoutProbe.firstPass)} forced layouts`);

  const later = [
    ['the page adds entries, a label and a sign-in button', () => {
      document.getElementById('entries').insertAdjacentHTML('afterbegin',
        '<div class="entry"><span>Новая</span></div><div><span>Preview</span></div>');
      document.getElementById('footer').insertAdjacentHTML('beforeend',
        '<button style="position:absolute;left:20px;top:620px">Войти</button>');
    }],
    ['the sidebar collapses', () => {
      document.getElementById('column').style.width = '60px';
      document.body.appendChild(document.createComment('re-render'));
    }],
    ['the account data comes', () => window.postMessage({ type: 'zelvora-limits', email: 'ann@zelvora.local', windows: [{ id: '5h', left_pct: 40 }] }, '*')],
  ];
  for (const [name, change] of later) {
    await page.evaluate(() => window.layoutProbe.reset());
    await nextPass(page, change);
    const forced = await page.evaluate(() => window.layoutProbe.forced);
    assert.ok(forced <= 1, `${name}: ${forced} forced layouts`);
  }
  assert.equal(await page.evaluate(() => document.querySelector('[data-zelvora-account] .zel-email').textContent), 'ann@zelvora.local');
  await context.close();
});
