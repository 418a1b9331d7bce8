// The integration script's event side in real Chromium: hot keys, presses inside and outside
// the account row, the sender check on messages, and the repaint work-around.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useFixtures, deliver, html, readRow, shellWithAgent as shellWithAgentOf } from './fixtures/integration/harness.mjs';

const env = useFixtures();
const shellWithAgent = () => shellWithAgentOf(env);

async function agentPage(context = env.context) {
  const page = await context.newPage();
  await page.goto(`${env.fixtures.agent}/agent.html`);
  return page;
}


/**
 * Posts a marker from `from` to its parent and waits for the shell page to get it; messages
 * posted earlier from the same window have arrived by then. Returns what arrived since `since`.
 */
async function receivedAfter(page, from, since) {
  const marker = `flush-${since}`;
  await from.evaluate((text) => window.parent.postMessage(text, '*'), marker);
  await page.waitForFunction((text) => window.received.includes(text), marker);
  return page.evaluate(([start, text]) => window.received.slice(start).filter((data) => data !== text), [since, marker]);
}

const rowRect = (frame) => frame.evaluate(() => {
  const { x, y, width, height } = document.querySelector('[data-zelvora-account]').getBoundingClientRect();
  return { x, y, width, height };
});

test('hot keys need Ctrl and Shift; B toggles flat mode, L posts the toggle with the row rectangle', async () => {
  const page = await agentPage();
  const cases = [
    { key: 'B', ctrl: true, shift: true, effect: 'flat' },
    { key: 'b', ctrl: true, shift: true, effect: 'flat' },
    { key: 'B', ctrl: true, shift: true, alt: true, effect: 'flat' },
    { key: 'и', ctrl: true, shift: true, effect: 'flat' },
    { key: 'И', ctrl: true, shift: true, effect: 'flat' },
    { key: 'b', ctrl: true, effect: 'none' },
    { key: 'B', shift: true, effect: 'none' },
    { key: 'L', ctrl: true, shift: true, effect: 'toggle' },
    { key: 'л', ctrl: true, shift: true, alt: true, effect: 'toggle' },
    { key: 'l', ctrl: true, effect: 'none' },
    { key: 'K', ctrl: true, shift: true, effect: 'none' },
  ];
  for (const { effect, ...keys } of cases) {
    const seen = await page.evaluate(({ key, ctrl, shift, alt }) => {
      const flatBefore = !!document.getElementById('zelvora-flat');
      const toggles = () => window.seen.filter((data) => data && data.type === 'zelvora-account-toggle').length;
      const event = new KeyboardEvent('keydown', {
        key, ctrlKey: !!ctrl, shiftKey: !!shift, altKey: !!alt, bubbles: true, cancelable: true,
      });
      document.body.dispatchEvent(event);
      return new Promise((resolve) => {
        const counted = toggles();
        const done = () => resolve({
          flat: flatBefore !== !!document.getElementById('zelvora-flat'),
          prevented: event.defaultPrevented,
          toggle: toggles() > counted ? window.seen.at(-2).rect : null,
        });
        window.addEventListener('message', (message) => { if (message.data === 'flush') setTimeout(done); });
        window.postMessage('flush', '*');
      });
    }, keys);
    const expected = {
      flat: effect === 'flat',
      prevented: effect !== 'none',
      toggle: effect === 'toggle' ? await rowRect(page) : null,
    };
    assert.deepEqual(seen, expected, JSON.stringify(keys));
  }
  await page.close();
});

test('real Ctrl+Shift+B turns flat mode on and off again', async () => {
  const page = await agentPage();
  const flat = () => page.evaluate(() => document.getElementById('zelvora-flat')?.textContent ?? null);
  await page.keyboard.press('Control+Shift+KeyB');
  assert.equal(await flat(), '*,*::before,*::after{-webkit-backdrop-filter:none!important;backdrop-filter:none!important}');
  await page.keyboard.press('Control+Shift+KeyB');
  assert.equal(await flat(), null);
  await page.close();
});

test('real Ctrl+Shift+L: rect null from the shell page, the row rectangle from the agent frame', async () => {
  const { page, frame } = await shellWithAgent();
  let since = await page.evaluate(() => window.received.length);
  await page.keyboard.press('Control+Shift+KeyL');
  await page.waitForFunction((start) => window.received.length > start, since);
  assert.deepEqual(await page.evaluate((start) => window.received.slice(start), since),
    [{ type: 'zelvora-account-toggle', rect: null, keyboard: true }]);

  await frame.focus('#actions button');
  since = await page.evaluate(() => window.received.length);
  await page.keyboard.press('Control+Shift+KeyL');
  assert.deepEqual(await receivedAfter(page, frame, since),
    [{ type: 'zelvora-account-toggle', rect: await rowRect(frame), keyboard: true }]);
  await page.close();
});

test('Enter and Space on the focused row toggle as the keyboard; a click toggles as the mouse', async () => {
  const { page, frame } = await shellWithAgent();
  const rect = await rowRect(frame);
  const presses = [
    ['Enter', () => frame.press('[data-zelvora-account]', 'Enter'), true],
    ['Space', () => frame.press('[data-zelvora-account]', ' '), true],
    ['click', () => frame.click('[data-zelvora-account]'), false],
  ];
  for (const [name, press, keyboard] of presses) {
    const since = await page.evaluate(() => window.received.length);
    await press();
    assert.deepEqual(await receivedAfter(page, frame, since),
      [{ type: 'zelvora-account-toggle', rect, keyboard }], name);
  }
  await page.close();
});

test('the focus given back to the frame returns to what asked for the panel, else to the row', async () => {
  const { page, frame } = await shellWithAgent();
  const focusedAfterGivingBack = async () => {
    // The shell page focuses the frame, whose page then has nothing focused, and says so.
    await page.evaluate(() => {
      const element = document.querySelector('iframe');
      element.focus();
      element.contentWindow.postMessage({ type: 'zelvora-account-focus' }, '*');
    });
    await frame.waitForFunction(() => document.activeElement !== document.body);
    return frame.evaluate(() => document.activeElement.id || document.activeElement.getAttribute('data-zelvora-account'));
  };

  await frame.evaluate(() => { document.querySelector('#actions button').id = 'settings'; });
  await frame.focus('#settings');
  await page.keyboard.press('Control+Shift+KeyL');
  // Whatever had the focus in the frame has lost it by now, as when the panel took it.
  await frame.evaluate(() => document.activeElement.blur());
  assert.equal(await focusedAfterGivingBack(), 'settings');

  await frame.focus('#settings');
  await page.keyboard.press('Control+Shift+KeyL');
  await frame.evaluate(() => document.getElementById('settings').remove());
  assert.equal(await frame.evaluate(() => document.activeElement === document.body), true);
  assert.equal(await focusedAfterGivingBack(), '1');
  await page.close();
});

test('presses on the row toggle without dismissal or bubbling; elsewhere in the frame they dismiss', async () => {
  const { page, frame } = await shellWithAgent();
  await deliver(frame, [{ type: 'zelvora-limits', email: 'ann@zelvora.local', windows: [{ id: '5h', left_pct: 50 }] }]);
  const rect = await rowRect(frame);
  const targets = [
    ['[data-zelvora-account]', [{ type: 'zelvora-account-toggle', rect, keyboard: false }], []],
    ['[data-zelvora-account] .zel-avatar', [{ type: 'zelvora-account-toggle', rect, keyboard: false }], []],
    ['[data-zelvora-account] .zel-usage circle >> nth=1', [{ type: 'zelvora-account-toggle', rect, keyboard: false }], []],
    // The panel is closed, and the press still goes on to the agent's own handlers.
    ['#text', [{ type: 'zelvora-dismiss' }], ['text']],
  ];
  for (const [selector, messages, agentSaw] of targets) {
    const since = await page.evaluate(() => window.received.length);
    await frame.evaluate(() => { window.agentPresses.length = 0; });
    await frame.locator(selector).click();
    assert.deepEqual(await receivedAfter(page, frame, since), messages, selector);
    assert.deepEqual(await frame.evaluate(() => window.agentPresses), agentSaw, selector);
  }

  // In the shell page itself a press never dismisses: the marker is posted by the shell window.
  const since = await page.evaluate(() => window.received.length);
  await page.click('#bar');
  await page.evaluate(() => window.postMessage('flush-top', '*'));
  await page.waitForFunction(() => window.received.includes('flush-top'));
  assert.deepEqual(await page.evaluate((start) => window.received.slice(start), since), ['flush-top']);
  await page.close();
});

test('only the parent window may send the row its data', async () => {
  const { page, frame } = await shellWithAgent();
  await frame.evaluate(() => {
    // A frame nested in the agent page, and the agent page itself, try to rewrite the row.
    const nested = document.createElement('iframe');
    nested.srcdoc = '<script>parent.postMessage({ type: "zelvora-profile", email: "evil@nested" }, "*")</script>';
    document.body.appendChild(nested);
    window.postMessage({ type: 'zelvora-account-state', open: true }, '*');
    window.postMessage({ type: 'zelvora-limits', email: 'evil@self', windows: [{ left_pct: 1 }] }, '*');
  });
  await frame.waitForFunction(() => window.seen.some((data) => data && data.email === 'evil@nested'));
  await deliver(frame, [{ type: 'zelvora-limits', windows: [{ id: '5h', left_pct: 70 }] }]);
  assert.equal((await readRow(frame)).sig, '|70|0|0|#6f93c8');
  await page.close();
});

test('repaints: sidebar width changes, resizes and becoming visible, each after its own delay', async () => {
  const clocked = await env.chromium.newContext();
  await clocked.clock.install({ time: 0 });
  const page = await agentPage(clocked);
  await page.clock.pauseAt(3_600_000);
  await page.evaluate(() => {
    // Logs the transforms that the script writes on the root element, as the engine reads them.
    window.repaints = [];
    let hidden = false;
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    window.setHidden = (value) => { hidden = value; };
    window.rootWatch = new MutationObserver(() => {
      window.repaints.push(document.documentElement.style.transform);
    });
    window.rootWatch.observe(document.documentElement, { attributes: true, attributeFilter: ['style'] });
  });
  const cases = [
    { name: 'column width change', delay: 340, act: () => { document.getElementById('column').style.width = '200px'; } },
    { name: 'subtree class change, same width', act: () => { document.querySelector('nav').className = 'open'; } },
    { name: 'column style change, same width', act: () => { document.getElementById('column').style.color = 'red'; } },
    { name: 'window resize', delay: 140, act: () => window.dispatchEvent(new Event('resize')) },
    { name: 'visible again', delay: 60, act: () => { window.setHidden(false); document.dispatchEvent(new Event('visibilitychange')); } },
    { name: 'hidden', act: () => { window.setHidden(true); document.dispatchEvent(new Event('visibilitychange')); } },
  ];
  for (const { name, delay, act } of cases) {
    await page.evaluate(() => {
      // A transform of the page's own, which a repaint must not leave behind either.
      document.documentElement.style.transform = 'scale(1)';
      window.rootWatch.takeRecords();
      window.repaints = [];
    });
    await page.evaluate(act);
    const log = () => page.evaluate(() => window.repaints);
    if (delay) {
      await page.clock.runFor(delay - 1);
      assert.deepEqual(await log(), [], `${name}: not before ${delay} ms`);
      await page.clock.runFor(1);
      assert.deepEqual(await log(), ['translateZ(0px)'], `${name}: at ${delay} ms`);
      await page.clock.runFor(1000);
      assert.deepEqual(await log(), ['translateZ(0px)', ''], `${name}: two frames later, no transform left`);
    } else {
      await page.clock.runFor(1000);
      assert.deepEqual(await log(), [], `${name}: no repaint`);
    }
  }

  // Two resizes 100 ms apart are two repaints: the timeouts are neither coalesced nor restarted.
  await page.evaluate(() => { window.repaints = []; });
  await page.evaluate(() => window.dispatchEvent(new Event('resize')));
  await page.clock.runFor(100);
  await page.evaluate(() => window.dispatchEvent(new Event('resize')));
  await page.clock.runFor(1000);
  assert.equal((await page.evaluate(() => window.repaints)).filter((t) => t === 'translateZ(0px)').length, 2);
  await clocked.close();
});

test('a sidebar that animates its width is repainted once it has settled, after every toggle, the first included', async () => {
  // The width moves only after the class change, over longer than the repaint's own delay.
  env.fixtures.page('/animated', html(
    '<div id="column"><nav data-slot="sidebar"><div><button data-slot="sidebar.footer.action">S</button></div></nav></div>',
    '<style>#column{width:260px;overflow:hidden;transition:width .5s linear}#column.collapsed{width:60px}</style>',
  ));
  const page = await env.context.newPage();
  await page.goto(`${env.fixtures.agent}/animated`);
  await page.waitForFunction(() => document.querySelector('[data-zelvora-account]'));
  await page.evaluate(() => {
    // The column's width at each repaint.
    window.repaintedAt = [];
    new MutationObserver(() => {
      if (!document.documentElement.style.transform) return;
      window.repaintedAt.push(Math.round(document.getElementById('column').getBoundingClientRect().width));
    }).observe(document.documentElement, { attributes: true, attributeFilter: ['style'] });
  });
  const settled = [];
  for (const width of [60, 260, 60]) {
    await page.evaluate(() => document.getElementById('column').classList.toggle('collapsed'));
    settled.push(width);
    await page.waitForFunction((count) => window.repaintedAt.length >= count, settled.length);
    assert.deepEqual(await page.evaluate(() => window.repaintedAt), settled);
  }
  await page.close();
});

test('the layout watcher waits for a pass that finds the sidebar', async () => {
  const clocked = await env.chromium.newContext();
  await clocked.clock.install({ time: 0 });
  const page = await clocked.newPage();
  env.fixtures.page('/late', '<!doctype html><title>x</title><body><p>loading</p></body>');
  await page.goto(`${env.fixtures.agent}/late`);
  await page.clock.pauseAt(3_600_000);
  await page.evaluate(() => {
    document.body.insertAdjacentHTML('beforeend', '<div id="column" style="width:260px"><nav data-slot="sidebar"></nav></div>');
  });
  await page.clock.runFor(80);
  await page.evaluate(() => {
    window.repaints = 0;
    new MutationObserver(() => { window.repaints += 1; })
      .observe(document.documentElement, { attributes: true, attributeFilter: ['style'] });
    document.getElementById('column').style.width = '60px';
  });
  await page.clock.runFor(340);
  assert.equal(await page.evaluate(() => window.repaints), 1);
  await clocked.close();
});
