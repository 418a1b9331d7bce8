// The integration script's rebranding pass on fixture pages in real Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { useFixtures, html, nextPass, tick, LOGO, SCRIPT_PATH } from './fixtures/integration/harness.mjs';

const env = useFixtures();

async function open(url) {
  const page = await env.context.newPage();
  await page.goto(url);
  return page;
}

// Everything the pass would change, in one page: a title, a brand slot (holder and name mark
// both carry the marker), the sign-in button in the lower left, a preview label, no icon link.
const GATE_PAGE = html(
  '<span data-slot="sidebar.brand.name">DeepSeek</span>' +
  '<button id="login" style="position:absolute;left:100px;top:500px">Войти</button>' +
  '<div id="preview" style="height:20px">Preview</div>',
  '<title>DeepSeek</title>',
);

function patchedParts(page) {
  return page.evaluate(() => ({
    title: document.title,
    holders: document.querySelectorAll('[data-zelvora]').length,
    login: document.getElementById('login').style.display,
    preview: document.getElementById('preview').style.display,
    icon: document.querySelector('link[rel="icon"]')?.href ?? null,
  }));
}

test('the port gate opens on port 3080 and on ":3080" before "/" or the end only', async () => {
  const cases = [
    { origin: 'other', path: '/app/', open: false },
    { origin: 'other', path: '/x/:30801', open: false },
    { origin: 'agent', path: '/plain', open: true },
    { origin: 'other', path: '/x/:3080/y', open: true },
    { origin: 'other', path: '/x?from=:3080', open: true },
  ];
  for (const { origin, path, open: opens } of cases) {
    env.fixtures.page(path.replace(/\?.*/, ''), GATE_PAGE);
    const page = await open(env.fixtures[origin] + path);
    const expected = opens
      ? { title: 'Zelvora', holders: 2, login: 'none', preview: 'none', icon: LOGO }
      : { title: 'DeepSeek', holders: 0, login: '', preview: '', icon: null };
    assert.deepEqual(await patchedParts(page), expected, `${origin} ${path}`);
    await page.close();
  }
});

test('the title rule renames any title that contains "deepseek" in any case', async () => {
  const cases = [
    ['DeepSeek Chat', 'Zelvora'],
    ['DEEPSEEK', 'Zelvora'],
    ['chat.deepseeker', 'Zelvora'],
    ['Deep Seek', 'Deep Seek'],
    ['', ''],
  ];
  for (const [title, expected] of cases) {
    env.fixtures.page('/title', html('<p>x</p>', `<title>${title}</title>`));
    const page = await open(env.fixtures.agent + '/title');
    assert.equal(await page.title(), expected, title);
    await page.close();
  }
});

test('brand slots are hidden and each element gets one holder with our mark', async () => {
  const page = await open(env.fixtures.agent + '/agent.html');
  await tick(page); // a second pass must add nothing
  const slots = await page.evaluate(() => [...document.querySelectorAll('[data-slot*="brand"]')].map((slot) => {
    const holder = slot.nextElementSibling;
    const img = holder.querySelector('img');
    return {
      slot: slot.dataset.slot,
      display: slot.style.display,
      holder: holder.tagName + holder.getAttribute('data-zelvora') + holder.style.display + holder.style.alignItems,
      mark: img && img.getAttribute('data-zelvora') + img.getAttribute('src') + '|' + img.getAttribute('alt') + '|' + img.getAttribute('style'),
      name: img ? null : [...holder.firstElementChild.children].map((span) => span.textContent + span.getAttribute('style')),
      early: getComputedStyle(slot).visibility,
    };
  }));
  const holder = 'SPAN1inline-flexcenter';
  const mark = (size) => `1${LOGO}||width:${size}px;height:${size}px;object-fit:contain;display:block`;
  assert.deepEqual(slots, [
    { slot: 'sidebar.brand.mark', display: 'none', holder, mark: mark(24), name: null, early: 'hidden' },
    { slot: 'sidebar.brand.name', display: 'none', holder, mark: null, name: ['Zelcolor:#d4af37', 'voracolor:#38bdf8'], early: 'hidden' },
    { slot: 'conversation.hero.brand.mark', display: 'none', holder, mark: mark(44), name: null, early: 'hidden' },
  ]);
  assert.equal(await page.locator('[data-zelvora="1"]').count(), 3 + 2 + 1, 'three holders, two logo marks, one name mark');
  assert.equal(
    await page.evaluate(() => document.querySelector('[data-slot="sidebar.brand.name"] + span > span').getAttribute('style')),
    "font:800 20px/1.2 Inter, 'Segoe UI', system-ui, -apple-system, sans-serif;letter-spacing:.01em;white-space:nowrap",
  );
  await page.close();
});

test('two elements of one slot get a holder each; a foreign element between slot and holder gets a new one', async () => {
  env.fixtures.page('/twice', html(
    '<div><i data-slot="sidebar.brand.mark">a</i> text <i data-slot="sidebar.brand.mark">b</i></div>',
    '<title>x</title><script src="/counter.js"></script>',
  ));
  const page = await open(env.fixtures.agent + '/twice');
  const layout = () => page.evaluate(() => [...document.querySelector('div').childNodes]
    .map((node) => node.nodeType === 3 ? 'text' : node.dataset.slot ? 'slot' : node.dataset.zelvora ? 'holder' : node.tagName));
  assert.deepEqual(await layout(), ['slot', 'holder', 'text', 'slot', 'holder']);
  await tick(page);
  assert.deepEqual(await layout(), ['slot', 'holder', 'text', 'slot', 'holder']);
  await nextPass(page, () => document.querySelector('i').after(document.createElement('b')));
  assert.deepEqual(await layout(), ['slot', 'holder', 'B', 'holder', 'text', 'slot', 'holder']);
  await page.close();
});

test('a brand slot on the root element is only hidden, and the pass goes on to the row and the icon', async () => {
  env.fixtures.page('/rooted', '<!doctype html><html data-slot="sidebar.brand.mark"><head><title>x</title></head><body>' +
    '<div><nav data-slot="sidebar"></nav><div id="actions"><button data-slot="sidebar.footer.action">S</button></div></div>' +
    '</body></html>');
  const page = await env.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(env.fixtures.agent + '/rooted');
  await page.waitForFunction(() => document.querySelector('[data-zelvora-account]'));
  const seen = await page.evaluate(() => ({
    root: document.documentElement.style.display,
    holders: document.querySelectorAll('[data-zelvora]').length,
    documentChildren: document.childNodes.length,
    icon: document.querySelector('link[rel="icon"]')?.href ?? null,
  }));
  assert.deepEqual(seen, { root: 'none', holders: 0, documentChildren: 2, icon: LOGO });
  assert.deepEqual(errors, []);
  await page.close();
});

test('the logo mark rounds its size and keeps it between 18 and 64 px, 24 when absent', async () => {
  // The pass only ever asks for 24 and 44, so the sizing rule is checked on the routine itself.
  const source = await readFile(SCRIPT_PATH, 'utf8');
  const body = source.match(/\n {2}function mark\(size\) \{[\s\S]*?\n {2}\}\n/)[0];
  const mark = new Function('LOGO', 'MARKER', `${body}; return mark;`)(LOGO, 'data-zelvora');
  for (const [size, edge] of [[10, 18], [100, 64], [undefined, 24], [0, 24], [44.5, 45], [44, 44]]) {
    assert.match(mark(size), new RegExp(`width:${edge}px;height:${edge}px;`), String(size));
  }
});

test('the sign-in button is hidden only low on the left, and only the first one per pass', async () => {
  const button = (id, left, top) =>
    `<button id="${id}" style="position:absolute;left:${left}px;top:${top}px;margin:0">  Войти </button>`;
  // Viewport heights: the 840 px window at 1x, at 1.5x and 2x text (fewer CSS pixels), and a
  // taller window at 1x, where the line stays at 400 px.
  const cases = [
    { height: 840, buttons: [['a', 100, 500]], hidden: ['a'] },
    { height: 840, buttons: [['a', 100, 400]], hidden: [] },
    { height: 840, buttons: [['a', 320, 500]], hidden: [] },
    { height: 840, buttons: [['a', 100, 400], ['b', 100, 500], ['c', 200, 600]], hidden: ['b'] },
    { height: 1080, buttons: [['a', 100, 401]], hidden: ['a'] },
    { height: 1080, buttons: [['a', 100, 400]], hidden: [] },
    { height: 560, buttons: [['a', 100, 270]], hidden: ['a'] },
    { height: 560, buttons: [['a', 100, 260]], hidden: [] },
    { height: 420, buttons: [['a', 100, 370]], hidden: ['a'] },
    { height: 420, buttons: [['a', 100, 200], ['b', 320, 370]], hidden: [] },
  ];
  for (const { height, buttons, hidden } of cases) {
    env.fixtures.page('/login', html(buttons.map(([id, left, top]) => button(id, left, top)).join('')));
    const page = await env.context.newPage();
    await page.setViewportSize({ width: 1280, height });
    await page.goto(env.fixtures.agent + '/login');
    const result = await page.evaluate(() => [...document.querySelectorAll('button')]
      .filter((b) => b.style.display === 'none').map((b) => b.id));
    assert.deepEqual(result, hidden, `${height} px: ${JSON.stringify(buttons)}`);
    await page.close();
  }
});

test('preview labels under 60 px high are hidden, with wrappers that hold nothing else', async () => {
  env.fixtures.page('/preview', html(`
    <div id="h59" style="height:59px">Preview</div>
    <div id="h60" style="height:60px">Preview</div>
    <div id="zero" style="height:0;overflow:hidden">Preview</div>
    <div id="wrap"><span id="ru" style="display:inline-block;height:20px"> Предварительный просмотр </span></div>
    <div id="more"><span>Preview</span> and more</div>`));
  const page = await open(env.fixtures.agent + '/preview');
  const hidden = await page.evaluate(() => [...document.querySelectorAll('[id]')]
    .filter((element) => element.style.display === 'none').map((element) => element.id));
  // The wrapper comes first in document order; once hidden, the label inside has no size.
  assert.deepEqual(hidden, ['h59', 'wrap']);
  await page.close();
});

test('the icon link points at the logo: replaced, added, or left untouched', async () => {
  const cases = [
    { head: '<link rel="icon" href="/other.png">', links: 1 },
    { head: '', links: 1 },
    { head: `<link rel="icon" href="${LOGO}">`, links: 1 },
  ];
  for (const { head, links } of cases) {
    env.fixtures.page('/icon', html('<p>x</p>', `<title>x</title><script src="/counter.js"></script>${head}`));
    const page = await open(env.fixtures.agent + '/icon');
    await page.evaluate(() => {
      window.iconChanges = 0;
      new MutationObserver((records) => { window.iconChanges += records.length; })
        .observe(document.head, { attributes: true, subtree: true, childList: true });
    });
    await tick(page);
    const seen = await page.evaluate(() => ({
      hrefs: [...document.querySelectorAll('link[rel="icon"]')].map((link) => link.href),
      changes: window.iconChanges,
    }));
    // The counter renames the title back after every pass: two child-list records per pass.
    assert.deepEqual(seen, { hrefs: Array(links).fill(LOGO), changes: 2 }, head || 'no link');
    await page.close();
  }
});

test('fifty DOM changes within 80 ms give exactly one pass, 80 ms after the first', async () => {
  const clocked = await env.chromium.newContext();
  await clocked.clock.install({ time: 0 });
  const page = await clocked.newPage();
  await page.goto(env.fixtures.agent + '/agent.html');
  await page.clock.pauseAt(3_600_000);
  const passes = () => page.evaluate(() => window.passes);
  const start = await passes();
  for (let i = 0; i < 50; i += 1) {
    await page.evaluate(() => document.getElementById('entries').appendChild(document.createElement('div')));
    await page.clock.runFor(1);
  }
  await page.clock.runFor(29);
  assert.equal(await passes(), start, 'no pass before 80 ms');
  await page.clock.runFor(1);
  assert.equal(await passes(), start + 1, 'one pass at 80 ms');
  await page.clock.runFor(1000);
  assert.equal(await passes(), start + 1, 'and the page comes to rest');
  await clocked.close();
});

test('in a document that has finished loading the first pass runs at once', async () => {
  const bare = await env.chromium.browser.newContext();
  const page = await bare.newPage();
  env.fixtures.page('/loaded', html('<span data-slot="sidebar.brand.name">x</span>', '<title>deepseek</title>'));
  await page.goto(env.fixtures.agent + '/loaded');
  const source = await readFile(SCRIPT_PATH, 'utf8');
  const seen = await page.evaluate(`${source}\n;[document.title, document.querySelectorAll('[data-zelvora]').length]`);
  assert.deepEqual(seen, ['Zelvora', 2]);
  await bare.close();
});

test('a document without a body gets no pass, yet keeps its listeners and raises no error', async () => {
  env.fixtures.page('/doc.svg', '<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><title>deepseek</title></svg>');
  const page = await env.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(env.fixtures.agent + '/doc.svg');
  await page.keyboard.press('Control+Shift+KeyB');
  const seen = await page.evaluate(() => ({
    title: document.querySelector('title').textContent,
    early: document.documentElement.querySelectorAll('style:not([id])').length,
    flat: !!document.getElementById('zelvora-flat'),
  }));
  assert.deepEqual(seen, { title: 'deepseek', early: 1, flat: true });
  assert.deepEqual(errors, []);
  await page.close();
});

// What the pass looks for is followed through the document's changes, not searched for again:
// each case changes the page after the first pass, in a way such a follower could miss.
const LATE_CASES = [
  {
    name: 'a slot element that arrives deep inside a new subtree',
    body: '<div id="box"></div>',
    change: () => { document.getElementById('box').innerHTML = '<div><p><span id="late" data-slot="sidebar.brand.name">x</span></p></div>'; },
    swapped: ['late'],
  },
  {
    name: 'an element already in place that gets a slot attribute',
    body: '<span id="plain">x</span>',
    change: () => document.getElementById('plain').setAttribute('data-slot', 'sidebar.brand.mark'),
    swapped: ['plain'],
  },
  {
    name: 'a slot attribute that changes to a brand slot',
    body: '<span id="other" data-slot="sidebar.brand.title">x</span>',
    change: () => document.getElementById('other').setAttribute('data-slot', 'conversation.hero.brand.mark'),
    swapped: ['other'],
  },
  {
    name: 'a slot element taken out and put back elsewhere',
    body: '<span id="moved" data-slot="sidebar.brand.name">x</span><div id="box"></div>',
    change: () => document.getElementById('box').append(document.getElementById('moved')),
    swapped: ['moved'],
  },
  {
    name: 'footer actions that arrive later get the row',
    body: '<div id="column"><nav data-slot="sidebar"></nav></div>',
    change: () => document.getElementById('column').insertAdjacentHTML('beforeend',
      '<div id="actions"><button data-slot="sidebar.footer.action">S</button></div>'),
    row: 'actions',
  },
  {
    name: 'a button already in place that becomes a footer action gets the row',
    body: '<div id="column"><nav data-slot="sidebar"></nav><div id="actions"><button id="later">S</button></div></div>',
    change: () => document.getElementById('later').setAttribute('data-slot', 'sidebar.footer.action'),
    row: 'actions',
  },
  {
    name: 'a row put elsewhere by the page is dropped',
    body: '<div id="column"><nav data-slot="sidebar"></nav><div id="actions"><button data-slot="sidebar.footer.action">S</button></div></div><div id="elsewhere"></div>',
    change: () => document.getElementById('elsewhere').insertAdjacentHTML('beforeend', '<button data-zelvora-account="1">x</button>'),
    row: 'actions',
  },
  {
    name: 'a low button whose text turns into "Войти" in place',
    body: '<button id="later" style="position:absolute;left:10px;top:500px">Вход</button>',
    change: () => { document.getElementById('later').firstChild.data = 'Войти'; },
    hidden: ['later'],
  },
  {
    name: 'a low "Войти" button that arrives inside a new subtree, its text split over spans',
    body: '<div id="box"></div>',
    change: () => {
      document.getElementById('box').innerHTML =
        '<div><button id="split" style="position:absolute;left:10px;top:500px"><span>Вой</span><span>ти</span></button></div>';
    },
    hidden: ['split'],
  },
  {
    name: 'the icon link pointed elsewhere by the page',
    body: '<p>x</p>',
    change: () => { document.querySelector('link[rel="icon"]').href = '/other.png'; },
  },
  {
    name: 'an icon link that arrives before the one in place',
    body: '<p>x</p>',
    change: () => document.head.insertAdjacentHTML('afterbegin', '<link rel="icon" href="/other.png">'),
  },
  {
    name: 'a link in place that becomes the first icon link',
    head: '<link rel="preload" as="image" href="/other.png">',
    body: '<p>x</p>',
    change: () => document.querySelector('link[rel="preload"]').setAttribute('rel', 'icon'),
  },
  {
    name: 'the icon link taken out by the page',
    body: '<p>x</p>',
    change: () => document.querySelector('link[rel="icon"]').remove(),
  },
];

test('slots, footer actions, rows, sign-in buttons and icon links that arrive or change after the first pass are found', async () => {
  for (const [index, { name, head = '', body, change, swapped = [], row = null, hidden = [] }] of LATE_CASES.entries()) {
    env.fixtures.page(`/late${index}`, html(body, `<title>x</title><script src="/counter.js"></script>${head}`));
    const page = await open(env.fixtures.agent + `/late${index}`);
    await tick(page);
    // An attribute change alone causes no pass: the tick after it does.
    await page.evaluate(change);
    await tick(page);
    const seen = await page.evaluate(() => {
      const hiddenIds = [...document.querySelectorAll('[id]')].filter((element) => element.style.display === 'none');
      const swappedIds = hiddenIds.filter((element) => element.nextElementSibling?.getAttribute('data-zelvora') === '1');
      return {
        swapped: swappedIds.map((element) => element.id),
        hidden: hiddenIds.filter((element) => !swappedIds.includes(element)).map((element) => element.id),
        rows: [...document.querySelectorAll('[data-zelvora-account]')].map((element) => element.parentElement.id),
        icon: document.querySelector('link[rel="icon"]')?.href ?? null,
      };
    });
    assert.deepEqual(seen, { swapped, hidden, rows: row ? [row] : [], icon: LOGO }, name);
    await page.close();
  }
});
