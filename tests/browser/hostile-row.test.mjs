// The account row fed hostile and oversized data in real Chromium: text stays text, the row
// keeps its one-line layout, odd shares take no part in the lowest percent, and a flood of
// messages still gives at most one pass per 80 ms.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtures, deliver, readRow, shellWithAgent } from './fixtures/integration/harness.mjs';

const env = useFixtures();
const LONG_EMAIL = `${'a'.repeat(9990)}@zelvora.x`;
const MARKUP_EMAIL = '<img src=x onerror="window.pwned=1"><b>bold</b>@evil';

/** The agent fixture at the top, with every uncaught page error collected. */
async function agent(query = '') {
  const page = await env.context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${env.fixtures.agent}/agent.html${query}`);
  return { page, errors };
}

/** The row's box and its parts, against the column and the footer actions container. */
function rowLayout(page) {
  return page.evaluate(() => {
    const row = document.querySelector('[data-zelvora-account]');
    const email = row.querySelector('.zel-email');
    const box = (element) => element.getBoundingClientRect();
    const usage = row.querySelector('.zel-usage');
    return {
      height: Math.round(box(row).height),
      width: Math.round(box(row).width),
      hostWidth: Math.round(box(row.parentElement).width),
      columnWidth: Math.round(box(document.getElementById('column')).width),
      emailCut: email.scrollWidth > email.clientWidth,
      ellipsis: getComputedStyle(email).textOverflow,
      usageInside: !usage || usage.getBoundingClientRect().right <= box(row).right,
      pageScrolls: document.documentElement.scrollWidth > innerWidth,
    };
  });
}

test('a 10,000-character or markup e-mail shows as text and leaves the row one line high', async () => {
  const windows = [{ id: '5h', left_pct: 62 }];
  for (const width of [260, 60]) {
    const { page, errors } = await agent(`?width=${width}`);
    await deliver(page, [{ type: 'zelvora-limits', email: 'ann@zelvora.local', windows }]);
    const normal = await rowLayout(page);
    for (const email of [LONG_EMAIL, MARKUP_EMAIL]) {
      await deliver(page, [{ type: 'zelvora-profile', email }]);
      const row = await readRow(page);
      assert.deepEqual([row.email, row.avatar, row.elements], [email, email[0], 7], `${width} px`);
      const layout = await rowLayout(page);
      // In compact mode the e-mail is not shown at all, so only the expanded row cuts it.
      assert.deepEqual(
        { ...layout, emailCut: undefined },
        { ...normal, emailCut: undefined },
        `${width} px, ${email.length} characters`,
      );
      if (width === 260 && email === LONG_EMAIL) assert.equal(layout.emailCut, true);
      assert.equal(layout.ellipsis, 'ellipsis');
    }
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('odd shares among 10,000 windows take no part in the lowest percent, and nothing throws', async () => {
  const filler = (count) => Array.from({ length: count }, (_, i) => ({ id: `w${i}`, left_pct: 10 + (i % 90) }));
  const odd = [{ id: 'nan', left_pct: NaN }, { id: 'null', left_pct: null },
    { id: 'word', left_pct: 'abc' }, { id: 'empty', left_pct: '' }, { id: 'inf', left_pct: -Infinity },
    { id: 'none' }, null, 'junk', 5, { id: 'array', left_pct: [1] }];
  const cases = [
    { name: 'numeric text is the lowest', windows: [...filler(9989), ...odd, { id: 'text', left_pct: ' 3.6 ' }], usage: '4%', tone: '#cc7f7f' },
    { name: 'a negative share is the lowest', windows: [...filler(9989), ...odd, { id: 'neg', left_pct: -5 }], usage: '-5%', tone: '#cc7f7f' },
    { name: 'no share is a number', windows: odd.concat(odd, odd), usage: null, tone: null },
    // Past about 125,000 entries V8 can no longer spread a list into arguments.
    { name: '200,000 windows', windows: filler(200000), usage: '10%', tone: '#cc7f7f' },
  ];
  const { page, errors } = await agent();
  for (const { name, windows, usage, tone } of cases) {
    await deliver(page, [{ type: 'zelvora-limits', email: 'ann@zelvora.local', windows: [] }]);
    await deliver(page, [{ type: 'zelvora-limits', windows }]);
    const row = await readRow(page);
    assert.deepEqual([row.usage, row.dot], [usage, tone && `background:${tone}`], name);
    assert.deepEqual(errors, [], name);
  }
  await page.close();
});

test('1,000 messages within a second: at most one pass per 80 ms, the last state shown, clicks handled', async (t) => {
  const { page, frame } = await shellWithAgent(env);
  await frame.evaluate(() => {
    window.flood = { first: 0, last: 0, passesBefore: window.passes, clicks: [] };
    window.addEventListener('message', () => {
      window.flood.last = performance.now();
      if (!window.flood.first) window.flood.first = window.flood.last;
    });
    document.getElementById('text').addEventListener('click', (event) => {
      window.flood.clicks.push({ delay: performance.now() - event.timeStamp, received: window.seen.length });
    });
  });
  // Twenty messages every 20 ms from the shell page, each with another e-mail, share and state.
  const flood = page.evaluate(() => new Promise((resolve) => {
    const target = document.querySelector('iframe').contentWindow;
    let sent = 0;
    const batch = () => {
      for (let i = 0; i < 20; i += 1, sent += 1) {
        const kind = sent % 3;
        if (kind === 0) target.postMessage({ type: 'zelvora-profile', email: `user${sent}@zelvora.local` }, '*');
        if (kind === 1) target.postMessage({ type: 'zelvora-limits', windows: [{ id: '5h', left_pct: sent % 100 }] }, '*');
        if (kind === 2) target.postMessage({ type: 'zelvora-account-state', open: sent % 2 }, '*');
      }
      if (sent < 1000) setTimeout(batch, 20);
      else resolve(sent);
    };
    batch();
  }));
  await frame.waitForFunction(() => window.seen.length > 300);
  await frame.locator('#text').click();
  assert.equal(await flood, 1000);

  // The last of each kind: message 999's e-mail, 997's share and 998's closed panel.
  await frame.waitForFunction(() => document.querySelector('[data-zelvora-account]')?.dataset.sig === 'user999@zelvora.local|97|0|0|#6f93c8');
  const { first, last, passesBefore, clicks } = await frame.evaluate(() => window.flood);
  const passes = (await frame.evaluate(() => window.passes)) - passesBefore;
  // One pass per 80 ms of the flood, plus the pass after the last message and its follow-up.
  const allowed = Math.floor((last - first) / 80) + 3;
  t.diagnostic(`flood of ${Math.round(last - first)} ms: ${passes} passes (at most ${allowed}); click handled after ${clicks[0]?.delay.toFixed(1)} ms`);
  assert.ok(passes >= 2 && passes <= allowed, `${passes} passes, at most ${allowed}`);
  assert.equal(clicks.length, 1);
  await page.close();
});
