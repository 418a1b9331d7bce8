// The differential run of the integration script: one seeded random sequence of changes goes to
// two copies of the same agent-like page, one run by the shipped script and one by the plain full
// search kept as the oracle (fixtures/integration/full-search.js), and the two documents are
// compared after every step. Used by integration-differential.test.mjs (a few fixed seeds) and by
// bench/integration-differential.mjs (many seeds).
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';

export const SHIPPED = fileURLToPath(new URL('../../../integration/integration.js', import.meta.url));
export const ORACLE = fileURLToPath(new URL('../fixtures/integration/full-search.js', import.meta.url));
const LOGO_ORIGIN = 'http://127.0.0.1:4000';
const PASS_DELAY_MS = 80;

// Runs the script's scheduled pass at once instead of 80 ms later, and counts passes, so that a
// step can wait until the page has come to rest. Other timers keep their delays.
const PASS_CLOCK = `(() => {
  const original = window.setTimeout;
  const passes = { done: 0, pending: 0 };
  // Resolves once a pass after the first \`before\` passes has run and none is pending.
  passes.rest = async (before) => {
    while (passes.done <= before || passes.pending > 0) await new Promise((resolve) => original.call(window, resolve, 1));
  };
  window.__passes = passes;
  window.setTimeout = function (callback, delay, ...rest) {
    if (delay !== ${PASS_DELAY_MS} || typeof callback !== 'function') return original.call(this, callback, delay, ...rest);
    passes.pending += 1;
    return original.call(this, () => {
      passes.pending -= 1;
      passes.done += 1;
      callback();
    }, 0);
  };
})();`;

const ENTRIES = Array.from({ length: 8 }, (_, i) =>
  `<div class="entry"><span>Беседа ${i + 1}</span> <span>вчера</span></div>`).join('');

/** The agent-like page both copies start from: every kind of element the script patches. */
const PAGE = `<!doctype html><html><head><meta charset="utf-8"><title>DeepSeek Chat</title>
<link rel="icon" href="/favicon.ico"></head><body style="margin:0">
<div id="app" style="display:flex;height:100vh">
<div id="column" style="width:260px;overflow:hidden">
<nav data-slot="sidebar"><span data-slot="sidebar.brand.mark">DS</span><span data-slot="sidebar.brand.name">DeepSeek</span>
<div id="entries">${ENTRIES}</div>
<div id="footer" style="position:absolute;left:0;top:560px;width:260px">
<div id="actions"><button data-slot="sidebar.footer.action">Настройки</button></div>
<button id="login" style="position:absolute;left:10px;top:40px">Войти</button></div></nav></div>
<main id="main" style="flex:1"><div><span>Preview</span></div>
<div data-slot="conversation.hero.brand.mark">DS</div><div id="reply"><p>Привет</p></div></main>
</div></body></html>`;

/** Kinds of step and how often each comes, out of their sum. */
const KINDS = [
  ['insert', 20], ['remove', 10], ['move', 12], ['detach-edit', 6], ['set-aside', 4], ['put-back', 4],
  ['edit-aside', 3], ['text', 14], ['attribute', 12], ['wrap', 6], ['shadow', 3], ['nested-button', 3],
  ['style', 6], ['message', 4], ['resize', 3], ['comment', 2],
];

/** A small seeded generator of numbers in [0, 1). */
export function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function pickKind(next) {
  const total = KINDS.reduce((sum, [, weight]) => sum + weight, 0);
  let left = next() * total;
  for (const [kind, weight] of KINDS) {
    left -= weight;
    if (left < 0) return kind;
  }
  return KINDS[0][0];
}

/**
 * Makes one change of the given kind to the page, with choices drawn from `seed`: the same call
 * on two equal documents makes the same change. Runs inside the page, so it carries its own
 * generator. Returns a short description of the change.
 */
async function mutate({ kind, seed }) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pick = (list) => list[Math.floor(next() * list.length)];
  const OURS = '[data-zelvora],[data-zelvora-account]';
  const TEXTS = ['Preview', 'Pre', 'view', ' Preview ', 'Войти', ' Войти ', 'Вой', 'ти', '', 'Предварительный просмотр',
    'Предварительный ', 'просмотр', 'Беседа', 'x'.repeat(30), 'Previewx', 'DeepSeek'];
  const SLOTS = ['sidebar.brand.mark', 'sidebar.brand.name', 'conversation.hero.brand.mark', 'sidebar',
    'sidebar.footer.action', 'sidebar.other'];
  const place = () => `position:absolute;left:${Math.floor(next() * 400)}px;top:${300 + Math.floor(next() * 400)}px`;
  const FRAGMENTS = [
    () => '<span>Preview</span>',
    () => '<div style="height:20px">Предварительный просмотр</div>',
    () => '<div><span>Pre</span><span>view</span></div>',
    () => '<div><div><span> Preview </span></div></div>',
    () => '<div style="height:80px">Preview</div>',
    () => '<span style="display:none">Preview</span>',
    () => `<button style="${place()}">Войти</button>`,
    () => '<button><span>Вой</span>ти</button>',
    () => '<button>Выйти</button>',
    () => '<span data-slot="sidebar.brand.mark">DS</span>',
    () => '<span data-slot="sidebar.brand.name">DeepSeek</span>',
    () => '<div data-slot="conversation.hero.brand.mark">DS</div>',
    () => '<div id="more"><button data-slot="sidebar.footer.action">Ещё</button></div>',
    () => '<nav data-slot="sidebar" style="width:50px"><p>Другой</p></nav>',
    () => '<link rel="icon" href="/other.png">',
    () => '<p>Текст <b>ответа</b></p>',
    () => 'Preview',
    () => 'view',
    () => '<!-- c -->',
  ];
  const fragment = () => {
    const template = document.createElement('template');
    template.innerHTML = pick(FRAGMENTS)();
    return template.content;
  };
  // Elements of the page that a change may start from; our own marks and row only move with
  // what holds them.
  const elements = (root = document.body) =>
    [root, ...root.querySelectorAll('*')].filter((element) => !element.closest(OURS));
  const below = () => elements().filter((element) => element !== document.body);
  const textNodes = (root) => {
    const found = [];
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.parentElement.closest(OURS)) found.push(node);
    }
    return found;
  };
  const insertInto = (parent, node) => parent.insertBefore(node, pick([...parent.childNodes, null]));
  const aside = (window.__aside ??= []);
  const edit = (root) => {
    const texts = textNodes(root);
    if (texts.length && next() < 0.7) {
      const text = pick(texts);
      text.data = pick(TEXTS);
      return `text "${text.data}"`;
    }
    const target = pick(elements(root));
    if (next() < 0.5) {
      target.setAttribute('data-slot', pick(SLOTS));
      return `data-slot on ${target.tagName}`;
    }
    insertInto(target, fragment());
    return `insert into ${target.tagName}`;
  };

  // Every kind below but these starts from an element under the body: with none left, insert.
  const needsNone = ['insert', 'put-back', 'edit-aside', 'text', 'nested-button', 'message', 'comment'];
  if (!needsNone.includes(kind) && !below().length) kind = 'insert';

  switch (kind) {
    case 'insert': {
      if (next() < 0.1) {
        document.head.appendChild(fragment());
        return 'insert into head';
      }
      const parent = pick(elements());
      insertInto(parent, fragment());
      return `insert into ${parent.tagName}`;
    }
    case 'remove': {
      const target = pick(below());
      target.remove();
      return `remove ${target.tagName}`;
    }
    case 'move': {
      const target = pick([...below(), ...document.querySelectorAll(OURS)]);
      const parents = elements().filter((element) => !target.contains(element));
      if (!parents.length) return 'move nothing';
      const parent = pick(parents);
      insertInto(parent, target);
      return `move ${target.tagName} into ${parent.tagName}`;
    }
    case 'detach-edit': {
      const target = pick(below());
      const parent = target.parentNode;
      const after = target.nextSibling;
      target.remove();
      const what = edit(target);
      parent.insertBefore(target, after);
      return `detach ${target.tagName}, ${what}, put back`;
    }
    case 'set-aside': {
      const target = pick(below());
      target.remove();
      aside.push(target);
      return `set aside ${target.tagName}`;
    }
    case 'edit-aside': {
      if (!aside.length) return 'no edit aside';
      return `aside: ${edit(pick(aside))}`;
    }
    case 'put-back': {
      if (!aside.length) return 'nothing to put back';
      const target = aside.splice(Math.floor(next() * aside.length), 1)[0];
      const parent = pick(elements());
      insertInto(parent, target);
      return `put back ${target.tagName} into ${parent.tagName}`;
    }
    case 'text': {
      const texts = textNodes(document.body);
      if (!texts.length || next() < 0.2) {
        const parent = pick(elements());
        insertInto(parent, document.createTextNode(pick(TEXTS)));
        return `new text in ${parent.tagName}`;
      }
      const text = pick(texts);
      text.data = pick(TEXTS);
      return `text "${text.data}" in ${text.parentElement.tagName}`;
    }
    case 'attribute': {
      const links = [...document.querySelectorAll('link')];
      const roll = next();
      if (roll < 0.3 && links.length) {
        const link = pick(links);
        if (next() < 0.5) link.setAttribute('rel', pick(['icon', 'stylesheet', 'apple-touch-icon', 'icon']));
        else link.setAttribute('href', pick(['/a.png', 'http://127.0.0.1:4000/static/logo.png', '/favicon.ico']));
        return 'link rel or href';
      }
      const target = pick(below());
      if (roll < 0.9) {
        if (next() < 0.25) target.removeAttribute('data-slot');
        else target.setAttribute('data-slot', pick(SLOTS));
        return `data-slot on ${target.tagName}`;
      }
      target.toggleAttribute('data-zelvora-account');
      return `account marker on ${target.tagName}`;
    }
    case 'wrap': {
      const target = pick(below());
      const wrapper = document.createElement(pick(['div', 'span', 'section']));
      if (next() < 0.3) wrapper.style.height = '20px';
      target.parentNode.insertBefore(wrapper, target);
      wrapper.appendChild(target);
      return `wrap ${target.tagName} in ${wrapper.tagName}`;
    }
    case 'shadow': {
      const hosts = below().filter((element) => /^(DIV|SPAN|NAV|MAIN|P|SECTION)$/.test(element.tagName) && !element.shadowRoot);
      if (!hosts.length) return 'no shadow host';
      const host = pick(hosts);
      const shadow = host.attachShadow({ mode: 'open' });
      shadow.appendChild(fragment());
      if (next() < 0.5) shadow.appendChild(document.createElement('slot'));
      if (next() < 0.5) {
        const moved = pick(below().filter((element) => !element.contains(host)));
        if (moved) shadow.appendChild(moved);
      }
      return `shadow root on ${host.tagName}`;
    }
    case 'nested-button': {
      const outer = document.createElement('button');
      outer.setAttribute('style', place());
      outer.append(pick(['Вой', 'Войти', '']));
      const inner = document.createElement('button');
      inner.append(pick(['ти', 'Войти', 'x']));
      outer.appendChild(inner);
      const parent = pick(elements());
      insertInto(parent, outer);
      return `nested buttons "${outer.textContent}" into ${parent.tagName}`;
    }
    case 'style': {
      const column = document.getElementById('column');
      const roll = next();
      if (roll < 0.3 && column) {
        column.style.width = pick(['60px', '260px', '79px', '80px']);
        return `column ${column.style.width}`;
      }
      const target = pick(below());
      if (roll < 0.6) target.style.display = pick(['', 'none', 'block', 'inline-block']);
      else if (roll < 0.8) target.style.height = pick(['', '20px', '59px', '60px', '0']);
      else target.setAttribute('style', place());
      return `style of ${target.tagName}`;
    }
    case 'message': {
      const message = pick([
        () => ({ type: 'zelvora-profile', email: pick(['demo@zelvora.local', '', 'Preview', 'Войти']) }),
        () => ({ type: 'zelvora-limits', windows: [{ id: '5h', left_pct: Math.floor(next() * 100) }, { id: '7d', left_pct: pick([10, 50, null]) }] }),
        () => ({ type: 'zelvora-account-state', open: next() < 0.5 }),
      ])();
      await new Promise((resolve) => {
        window.addEventListener('message', resolve, { once: true });
        window.postMessage(message, '*');
      });
      return `message ${message.type}`;
    }
    case 'comment': {
      const parent = pick(elements());
      insertInto(parent, document.createComment('c'));
      return `comment into ${parent.tagName}`;
    }
    default:
      return `unknown ${kind}`;
  }
}

/**
 * One step inside the page: the change (none for `kind` null), then a pass asked for and waited
 * out; returns the change's description and the document as text.
 */
async function step(kind, seed) {
  const done = kind ? await window.__differential.mutate({ kind, seed }) : '';
  // One tick comment at a time, so that ticks do not pile up in the page.
  window.__tick?.remove();
  const before = window.__passes.done;
  window.__tick = document.body.appendChild(document.createComment('tick'));
  await window.__passes.rest(before);
  return [done, window.__differential.serialize()];
}

/**
 * The document as text, one node a line: tags with their attributes in order, text, comments and
 * open shadow roots. The root element's inline style is left out: the repaint work-around sets
 * and clears it on timers of its own.
 */
function serialize() {
  const lines = [];
  const walk = (node, depth) => {
    const pad = '  '.repeat(depth);
    if (node.nodeType === Node.ELEMENT_NODE) {
      const attributes = [...node.attributes]
        .filter((attribute) => !(node === document.documentElement && attribute.name === 'style'))
        .map((attribute) => `${attribute.name}=${JSON.stringify(attribute.value)}`)
        .sort();
      lines.push(`${pad}<${node.localName}${attributes.length ? ' ' + attributes.join(' ') : ''}>`);
      if (node.shadowRoot) {
        lines.push(`${pad}  #shadow-root`);
        for (const child of node.shadowRoot.childNodes) walk(child, depth + 2);
      }
      const children = node.localName === 'template' ? node.content.childNodes : node.childNodes;
      for (const child of children) walk(child, depth + 1);
    } else if (node.nodeType === Node.TEXT_NODE) {
      lines.push(`${pad}${JSON.stringify(node.data)}`);
    } else if (node.nodeType === Node.COMMENT_NODE) {
      lines.push(`${pad}<!--${node.data}-->`);
    }
  };
  walk(document.documentElement, 0);
  return lines.join('\n');
}

/** The first line where two texts differ, with a few lines around it from each. */
function firstDifference(shipped, oracle) {
  const a = shipped.split('\n');
  const b = oracle.split('\n');
  let line = 0;
  while (line < a.length && line < b.length && a[line] === b[line]) line += 1;
  const around = (lines) => lines.slice(Math.max(0, line - 3), line + 4).join('\n');
  return `line ${line + 1}\n--- shipped script\n${around(a)}\n--- full search (oracle)\n${around(b)}`;
}

const HELPERS = `window.__differential = { mutate: ${mutate}, serialize: ${serialize}, step: ${step} };`;

/**
 * Chromium with one context per script, and a server for the page on a free port; its address
 * carries ":3080/" so that both scripts treat it as the agent page.
 */
export async function startDifferential({ shipped = SHIPPED, oracle = ORACLE } = {}) {
  const server = createServer((request, response) => {
    const page = request.url.includes('/agent/');
    response.writeHead(page ? 200 : 404, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store' });
    response.end(page ? PAGE : 'not found');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/agent/:3080/`;
  const browser = await launchChromium();
  const contexts = [];
  for (const script of [shipped, oracle]) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await context.addInitScript({ content: PASS_CLOCK + HELPERS });
    await context.addInitScript({ path: script });
    await context.route(`${LOGO_ORIGIN}/**`, (route) => route.fulfill({ status: 404 }));
    contexts.push(context);
  }

  /**
   * Runs `steps` changes drawn from `seed` on both copies. Returns the number of steps run and,
   * at the first step after which the documents differ, what differs and the changes so far.
   */
  async function run(seed, steps) {
    const pages = await Promise.all(contexts.map((context) => context.newPage()));
    const both = (action) => Promise.all(pages.map(action));
    const log = [];
    try {
      await both(async (page) => {
        await page.goto(url);
        await page.evaluate(() => window.__differential.step(null, 0));
      });
      const next = random(seed);
      for (let step = 1; step <= steps; step += 1) {
        let kind = pickKind(next);
        const choices = Math.floor(next() * 2 ** 32);
        if (kind === 'resize') {
          const size = { width: 900 + Math.floor(next() * 500), height: 500 + Math.floor(next() * 400) };
          await both((page) => page.setViewportSize(size));
          log.push(`${step}: resize ${size.width}x${size.height}`);
          kind = null;
        }
        const [[done, shippedText], [, oracleText]] = await both((page) =>
          page.evaluate(([k, c]) => window.__differential.step(k, c), [kind, choices]));
        if (kind) log.push(`${step}: ${done}`);
        if (shippedText !== oracleText) {
          return { steps: step, difference: firstDifference(shippedText, oracleText), log };
        }
      }
      return { steps, difference: null, log };
    } finally {
      await both((page) => page.close());
    }
  }

  return {
    run,
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
