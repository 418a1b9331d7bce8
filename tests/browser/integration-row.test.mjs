// The sidebar account row and the messages that feed it, on the agent fixture in real Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtures, deliver, readRow, tick, nextPass } from './fixtures/integration/harness.mjs';

const env = useFixtures();

/** The agent fixture at the top; its own window is its parent, so it may message itself. */
async function agent(query = '') {
  const page = await env.context.newPage();
  await page.goto(`${env.fixtures.agent}/agent.html${query}`);
  return page;
}

function setColumn(page, width) {
  return nextPass(page, (px) => {
    document.getElementById('column').style.width = px + 'px';
    document.body.appendChild(document.createComment('re-render'));
  }, width);
}

test('an empty state renders the bare row, expanded, at the end of the footer actions', async () => {
  const page = await agent();
  const row = await readRow(page);
  assert.deepEqual(row, {
    count: 1, parent: 'actions', previous: null, next: null,
    type: 'button', label: 'Аккаунт и лимиты', expanded: 'false', sig: '|-|0|0|-', open: '0', compact: '0',
    title: 'Аккаунт и лимиты', avatar: '?', email: 'Аккаунт', elements: 2, usage: null, dot: null, arc: null,
  });
  assert.equal(await page.locator('style#zelvora-account-style').count(), 1);
  await page.close();
});

test('the row is named by what it shows, then by what it opens, and tells whether the panel is open', async () => {
  const steps = [
    { send: [{ type: 'zelvora-profile', email: 'ann@zelvora.local' }], name: 'ann@zelvora.local, Аккаунт и лимиты', expanded: 'false' },
    {
      send: [{ type: 'zelvora-limits', windows: [{ id: '5h', left_pct: 62.4 }, { id: '7d', left_pct: 80 }] }],
      name: 'ann@zelvora.local, 62%, Аккаунт и лимиты', expanded: 'false',
    },
    { send: [{ type: 'zelvora-account-state', open: true }], name: 'ann@zelvora.local, 62%, Аккаунт и лимиты', expanded: 'true' },
    { send: [{ type: 'zelvora-profile', email: '' }], name: 'Аккаунт, 62%, Аккаунт и лимиты', expanded: 'true' },
    { send: [{ type: 'zelvora-limits', windows: [] }, { type: 'zelvora-account-state', open: false }], name: 'Аккаунт и лимиты', expanded: 'false' },
  ];
  for (const width of [260, 60]) {
    const page = await agent(`?width=${width}`);
    for (const { send, name, expanded } of steps) {
      await deliver(page, send);
      const row = await readRow(page);
      assert.deepEqual([row.label, row.expanded], [name, expanded], `${width} px: ${JSON.stringify(send)}`);
    }
    // The initial and the ring are decoration: the name carries what they show.
    await deliver(page, [{ type: 'zelvora-limits', email: 'ann@zelvora.local', windows: [{ id: '5h', left_pct: 50 }] }]);
    const hidden = await page.evaluate(() => [...document.querySelectorAll('[data-zelvora-account] [aria-hidden="true"]')]
      .map((element) => element.getAttribute('class') ?? element.tagName));
    assert.deepEqual(hidden, ['zel-avatar', 'svg'], `${width} px`);
    await page.close();
  }
});

test('a column narrower than 80 px makes the row compact, right after the actions container', async () => {
  const cases = [
    { width: 79, compact: '1', parent: 'footer', previous: 'actions', next: 'after' },
    { width: 80, compact: '0', parent: 'actions', previous: null, next: null },
  ];
  for (const { width, ...expected } of cases) {
    const page = await agent(`?width=${width}`);
    const { compact, parent, previous, next } = await readRow(page);
    assert.deepEqual({ compact, parent, previous, next }, expected, `${width} px`);
    await page.close();
  }
});

test('switching the sidebar moves the row: exactly one, under the new host, rendered anew', async () => {
  const page = await agent('?width=60');
  await deliver(page, [{ type: 'zelvora-profile', email: 'ann@zelvora.local' }]);
  for (const [width, compact, parent] of [[260, '0', 'actions'], [60, '1', 'footer'], [260, '0', 'actions']]) {
    await setColumn(page, width);
    const row = await readRow(page);
    assert.deepEqual([row.count, row.compact, row.parent, row.sig], [1, compact, parent, `ann@zelvora.local|-|0|${compact}|-`]);
  }
  await page.close();
});

test('the lowest percent picks the tone, the ring arc and the figure, also when only the tone changes', async () => {
  // In this order: each step changes the shown figure or the tone, and from 15 to 15.4, back
  // to 15, and from 40.4 to 39.6 only the tone does.
  const cases = [
    { pct: 15, text: '15%', tone: '#cc7f7f', offset: '32.04' },
    { pct: 15.4, text: '15%', tone: '#c39a63', offset: '31.89' },
    { pct: 15, text: '15%', tone: '#cc7f7f', offset: '32.04' },
    { pct: 40.4, text: '40%', tone: '#6f93c8', offset: '22.47' },
    { pct: 39.6, text: '40%', tone: '#c39a63', offset: '22.77' },
    { pct: 40.2, text: '40%', tone: '#6f93c8', offset: '22.54' },
    { pct: 40, text: '40%', tone: '#c39a63', offset: '22.62' },
    { pct: 100, text: '100%', tone: '#6f93c8', offset: '0.00' },
    { pct: 50, text: '50%', tone: '#6f93c8', offset: '18.85' },
    { pct: 0, text: '0%', tone: '#cc7f7f', offset: '37.70' },
    { pct: 120, text: '120%', tone: '#6f93c8', offset: '0.00' },
    { pct: -5, text: '-5%', tone: '#cc7f7f', offset: '37.70' },
  ];
  const page = await agent();
  for (const { pct, text, tone, offset } of cases) {
    // The other windows hold more, and shares that are no numbers take no part.
    const windows = [{ id: 'a', left_pct: '300' }, { id: 'b', left_pct: pct }, { id: 'c', left_pct: 'n/a' },
      { id: 'd', left_pct: null }, { id: 'e', left_pct: '' }, { id: 'f' }, null];
    await deliver(page, [{ type: 'zelvora-limits', windows }]);
    const row = await readRow(page);
    assert.deepEqual(
      { usage: row.usage, dot: row.dot, arc: row.arc, sig: row.sig },
      { usage: text, dot: `background:${tone}`, arc: { stroke: tone, dasharray: '37.70', dashoffset: offset }, sig: `|${Math.round(pct)}|0|0|${tone}` },
      String(pct),
    );
  }
  const ring = await page.evaluate(() => {
    const svg = document.querySelector('.zel-usage svg');
    const track = svg.querySelector('circle');
    return [svg.getAttribute('viewBox'), svg.getAttribute('style'), track.getAttribute('stroke'), track.getAttribute('stroke-opacity')];
  });
  assert.deepEqual(ring, ['0 0 16 16', 'display:block;transform:rotate(-90deg)', 'currentColor', '.22']);
  await page.close();
});

test('the tooltip names every window in order, "5h" and "7d" in words', async () => {
  const cases = [
    { windows: [{ id: '5h', left_pct: 62.4 }, { id: '7d', left_pct: 80 }], title: 'Осталось — 5 часов: 62% · неделя: 80%' },
    { windows: [{ id: '30d', left_pct: 10 }], title: 'Осталось — 30d: 10%' },
    { windows: [{ id: 'x', left_pct: null }, { id: 'y' }, 'junk'], title: 'Аккаунт и лимиты' },
    // A window without a usable id is still counted, under a dash as in the panel.
    { windows: [{ left_pct: 30 }, { id: null, left_pct: 20 }, { id: 12, left_pct: 10 }], title: 'Осталось — —: 30% · —: 20% · 12: 10%' },
  ];
  const page = await agent();
  for (const { windows, title } of cases) {
    await deliver(page, [{ type: 'zelvora-limits', windows }]);
    assert.equal((await readRow(page)).title, title);
  }
  await page.close();
});

test('a pass with unchanged state leaves the row alone', async () => {
  const page = await agent();
  await deliver(page, [
    { type: 'zelvora-profile', email: 'ann@zelvora.local' },
    { type: 'zelvora-limits', windows: [{ id: '5h', left_pct: 50 }] },
  ]);
  await page.evaluate(() => {
    window.rowChanges = 0;
    new MutationObserver((records) => { window.rowChanges += records.length; }).observe(
      document.querySelector('[data-zelvora-account]'),
      { attributes: true, childList: true, characterData: true, subtree: true },
    );
  });
  await tick(page);
  await tick(page);
  // A window that is not the lowest and a same-looking state do not re-render either.
  await deliver(page, [{ type: 'zelvora-limits', windows: [{ id: '5h', left_pct: 50.2 }, { id: '7d', left_pct: 90 }] }]);
  assert.equal(await page.evaluate(() => window.rowChanges), 0);
  await page.close();
});

test('the e-mail and its initial go in as text, never as markup', async () => {
  const page = await agent('?width=60');
  const email = '  <img src=x onerror="window.pwned=1">@evil ';
  await deliver(page, [{ type: 'zelvora-limits', email, windows: [{ id: '5h', left_pct: 10 }] }]);
  const row = await readRow(page);
  assert.deepEqual([row.email, row.avatar, row.elements], [email, '<', 7]);
  assert.equal(await page.evaluate(() => window.pwned), undefined);
  await page.close();
});

test('messages: only objects of the three types change the state, with their fallbacks', async () => {
  const profile = { type: 'zelvora-profile', email: 'ann@zelvora.local' };
  const cases = [
    { name: 'not objects or other types', messages: [profile, 'zelvora-profile', null, 7, ['zelvora-profile'],
      { type: 'zelvora-other', email: 'x' }, { type: 'zelvora-account-toggle', rect: null }], sig: 'ann@zelvora.local|-|0|0|-' },
    { name: 'profile without email clears it', messages: [profile, { type: 'zelvora-profile' }], sig: '|-|0|0|-' },
    { name: 'profile with email 0 clears it', messages: [profile, { type: 'zelvora-profile', email: 0 }], sig: '|-|0|0|-' },
    { name: 'profile takes the text form', messages: [{ type: 'zelvora-profile', email: 42 }], sig: '42|-|0|0|-' },
    { name: 'limits without email keep it', messages: [profile, { type: 'zelvora-limits', windows: [{ left_pct: 7 }] }], sig: 'ann@zelvora.local|7|0|0|#cc7f7f' },
    { name: 'limits with empty email keep it', messages: [profile, { type: 'zelvora-limits', email: '', windows: [] }], sig: 'ann@zelvora.local|-|0|0|-' },
    { name: 'limits with email set it', messages: [profile, { type: 'zelvora-limits', email: 'bob@x', windows: [] }], sig: 'bob@x|-|0|0|-' },
    { name: 'windows not an array empty them', messages: [{ type: 'zelvora-limits', windows: [{ left_pct: 7 }] },
      { type: 'zelvora-limits', windows: { 0: { left_pct: 3 } } }], sig: '|-|0|0|-' },
    { name: 'open "1" is true', messages: [{ type: 'zelvora-account-state', open: '1' }], sig: '|-|1|0|-', open: '1' },
    { name: 'open 0 is false', messages: [{ type: 'zelvora-account-state', open: true }, { type: 'zelvora-account-state', open: 0 }], sig: '|-|0|0|-' },
    { name: 'open absent is false', messages: [{ type: 'zelvora-account-state', open: true }, { type: 'zelvora-account-state' }], sig: '|-|0|0|-' },
  ];
  for (const { name, messages, sig, open = '0' } of cases) {
    const page = await agent();
    await deliver(page, messages);
    const row = await readRow(page);
    assert.deepEqual([row.sig, row.open], [sig, open], name);
    await page.close();
  }
});
