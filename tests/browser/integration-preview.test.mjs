// Which preview labels the pass hides, as one table, in real Chromium. Every case is a small page;
// its steps change the page and cause a pass, and after each the set of hidden elements must be
// exactly the expected one. The cases cover the label rules and what a search that looks only at
// recent changes could miss: text split over nodes, nested wrappers, text that changes in place,
// and a label that gets its size later without a change of its own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtures, html, tick } from './fixtures/integration/harness.mjs';

const env = useFixtures();

const COUNTER = '<title>x</title><script src="/counter.js"></script>';
const LABEL = 'style="height:20px"';

/** @type {Array<{name: string, body: string, hidden: string[], steps?: Array<[Function, string[]]>}>} */
const CASES = [
  {
    name: '59 px high is hidden, 60 px is not, zero size is left alone',
    body: `<div id="h59" style="height:59px">Preview</div><div id="h60" style="height:60px">Preview</div>
      <div id="zero" style="height:0;overflow:hidden">Preview</div><span id="empty"></span>`,
    hidden: ['h59'],
  },
  {
    name: 'surrounding white space and the Russian label',
    body: `<div id="ws">\n\t  Preview \n</div><span id="nbsp" style="display:inline-block">&nbsp;Preview&nbsp;</span>
      <div id="ru"> Предварительный просмотр </div><div id="lower">preview</div>`,
    hidden: ['ws', 'nbsp', 'ru'],
  },
  {
    name: 'a wrapper that holds nothing but the label is hidden, and the label then has no size',
    body: '<div id="wrap"><span id="inner" style="display:inline-block;height:20px"> Предварительный просмотр </span></div>',
    hidden: ['wrap'],
  },
  {
    name: 'a wrapper inside a wrapper: the outermost low one is hidden first',
    body: `<div id="outer"><div id="middle"><span id="a">Preview</span></div></div>
      <div id="tall" style="padding:30px 0"><div id="mid"><span id="b">Preview</span></div></div>`,
    hidden: ['outer', 'mid'],
  },
  {
    name: 'only spans and divs count, and only when they hold nothing else',
    body: `<div id="more"><span id="label">Preview</span> and more</div>
      <div id="para"><p id="p">Preview</p></div><p id="plain">Preview</p>`,
    hidden: ['label', 'para'],
  },
  {
    name: 'a label split across several text nodes',
    body: `<div id="split">Pre<!-- -->view</div>
      <div id="parts"><span id="p1">Предварительный</span> <span id="p2">просмотр</span></div>`,
    hidden: ['split', 'parts'],
  },
  {
    name: 'a comment that gives way to a space joins the two words of a label',
    body: `<div id="joined" ${LABEL}>Предварительный<!-- -->просмотр</div>`,
    hidden: [],
    steps: [[() => document.getElementById('joined').childNodes[1].replaceWith(' '), ['joined']]],
  },
  {
    name: 'a label that appears later in an existing element, its text node replaced',
    body: '<div id="late">Загрузка</div>',
    hidden: [],
    steps: [[() => document.getElementById('late').firstChild.replaceWith('Preview'), ['late']]],
  },
  {
    name: 'a text node rewritten in place, seen at the next pass that something else causes',
    body: '<div id="late">Загрузка</div>',
    hidden: [],
    steps: [[() => { document.getElementById('late').firstChild.data = ' Preview'; }, ['late']]],
  },
  {
    name: 'a label typed in piece by piece',
    body: '<div id="typed"></div>',
    hidden: [],
    steps: [
      [() => document.getElementById('typed').append('Pre'), []],
      [() => document.getElementById('typed').append('view'), ['typed']],
    ],
  },
  {
    name: 'a label zero-sized at insertion that gets its size while another change causes the pass',
    body: '<div id="host">Беседа</div>',
    hidden: [],
    steps: [
      [() => document.getElementById('host').insertAdjacentHTML('beforeend',
        '<div id="grow" style="height:0;overflow:hidden">Preview</div>'), []],
      [() => { document.getElementById('grow').style.height = '20px'; }, ['grow']],
    ],
  },
  {
    name: 'a wrapper whose other content goes away becomes a wrapper of the label alone',
    body: '<div id="shrink"><b>Preview</b><span id="extra">и ещё</span></div>',
    hidden: [],
    steps: [[() => document.getElementById('extra').remove(), ['shrink']]],
  },
  {
    name: 'a label inside a new subtree deep in the page',
    body: '<main><section id="feed"><div>Беседа</div></section></main>',
    hidden: [],
    steps: [[() => document.getElementById('feed').insertAdjacentHTML('beforeend',
      '<article><div id="added"><span id="deep">Preview</span></div></article>'), ['added']]],
  },
  {
    name: 'a label the page shows again is hidden again; one whose text changed is not',
    body: `<div id="again" ${LABEL}>Preview</div><div id="renamed" ${LABEL}>Preview</div>
      <div id="grown" ${LABEL}><b>Pre</b><b id="tail">view</b></div>`,
    hidden: ['again', 'renamed', 'grown'],
    steps: [[() => {
      document.getElementById('renamed').textContent = 'Беседа';
      document.getElementById('tail').textContent = 'view, and a text far longer than any label';
      for (const id of ['again', 'renamed', 'grown']) document.getElementById(id).style.display = '';
    }, ['again']]],
  },
  {
    name: 'a label the page moves elsewhere and shows again is hidden again',
    body: `<div id="box" style="height:80px"></div><div id="one" ${LABEL}>Preview</div>`,
    hidden: ['one'],
    steps: [[() => {
      const one = document.getElementById('one');
      one.style.display = '';
      document.getElementById('box').append(one);
    }, ['one']]],
  },
];

function hiddenIds(page) {
  return page.evaluate(() => [...document.querySelectorAll('[id]')]
    .filter((element) => element.style.display === 'none').map((element) => element.id));
}

test('preview labels: the same elements hidden in every case', async () => {
  for (const { name, body, hidden, steps = [] } of CASES) {
    env.fixtures.page('/preview', html(body, COUNTER));
    const page = await env.context.newPage();
    await page.goto(env.fixtures.agent + '/preview');
    await tick(page);
    assert.deepEqual(await hiddenIds(page), hidden, name);
    for (const [index, [change, expected]] of steps.entries()) {
      // A change of its own may or may not cause a pass; the comment always does.
      await page.evaluate(change);
      await tick(page);
      assert.deepEqual(await hiddenIds(page), expected, `${name}, step ${index + 1}`);
    }
    await page.close();
  }
});

test('text edited in place causes no pass of its own; the next pass sees it', async () => {
  const clocked = await env.chromium.newContext();
  await clocked.clock.install({ time: 0 });
  const page = await clocked.newPage();
  env.fixtures.page('/edited', html('<div id="late" style="height:20px">Загрузка</div>', COUNTER));
  await page.goto(env.fixtures.agent + '/edited');
  await page.clock.pauseAt(3_600_000);
  const seen = () => page.evaluate(() => [window.passes, document.getElementById('late').style.display]);
  const [start] = await seen();
  await page.evaluate(() => { document.getElementById('late').firstChild.data = 'Preview'; });
  await page.clock.runFor(1000);
  assert.deepEqual(await seen(), [start, '']);
  await page.evaluate(() => document.body.appendChild(document.createComment('change')));
  await page.clock.runFor(80);
  assert.deepEqual(await seen(), [start + 1, 'none']);
  await clocked.close();
});
