// Tab and Shift+Tab with the integration script in real Chromium: the window's own page goes
// round at its ends, a frame nested in it never holds the keyboard, and a Tab costs the same
// on a page of any size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { html, useFixtures } from './fixtures/integration/harness.mjs';

const env = useFixtures();

function servePages() {
  const button = (id) => `<button id="${id}">${id}</button>`;
  env.fixtures.page('/tab-agent.html', html(
    `${button('first')}${button('before')}<iframe src="${env.fixtures.other}/tab-nested.html"></iframe>`
    + `${button('after')}${button('last')}`));
  env.fixtures.page('/tab-nested.html', html(`${button('nested-first')}${button('nested-last')}`));
  // Links enough to fill a long conversation, and a button after them.
  env.fixtures.page('/tab-links.html', html(`<script>
    const count = Number(new URLSearchParams(location.search).get('links'));
    for (let i = 0; i < count; i += 1) document.write('<p><a href="#' + i + '">link ' + i + '</a></p>');
  </script><button id="end">end</button>`));
}

/** The id of what has the focus, looked for down through the frames that hold it (one each here). */
async function focused(frame) {
  const tag = await frame.evaluate(() => document.activeElement?.tagName);
  if (tag !== 'IFRAME') return frame.evaluate(() => document.activeElement?.id);
  return focused(frame.childFrames()[0]);
}

test('Tab passes through a nested frame and goes round only at the ends of the agent page', async () => {
  servePages();
  const page = await env.context.newPage();
  await page.goto(`${env.fixtures.other}/shell.html?frame=${encodeURIComponent(`${env.fixtures.agent}/tab-agent.html`)}`);
  const agent = page.frames().find((frame) => frame.url().startsWith(env.fixtures.agent));
  await agent.waitForLoadState();
  await agent.childFrames()[0].waitForLoadState();
  const walks = [
    ['before', 'Tab', ['nested-first', 'nested-last', 'after']],
    ['after', 'Shift+Tab', ['nested-last', 'nested-first', 'before']],
    ['last', 'Tab', ['first']],
    ['first', 'Shift+Tab', ['last']],
  ];
  for (const [from, key, expected] of walks) {
    await agent.focus(`#${from}`);
    const path = [];
    for (const _ of expected) {
      await page.keyboard.press(key);
      path.push(await focused(page.mainFrame()));
    }
    assert.deepEqual(path, expected, `${key} from ${from}`);
  }
  await page.close();
});

test("a Tab's work does not grow with the page", async () => {
  servePages();
  const page = await env.context.newPage();
  const work = {};
  for (const links of [300, 3000]) {
    await page.goto(`${env.fixtures.other}/tab-links.html?links=${links}`);
    // Counts the page-wide searches and style reads the handler makes for one key.
    await page.evaluate(() => {
      window.work = 0;
      const count = (owner, name) => {
        const original = owner[name];
        owner[name] = function counted(...args) {
          window.work += 1;
          return original.apply(this, args);
        };
      };
      count(Document.prototype, 'querySelectorAll');
      count(Element.prototype, 'querySelectorAll');
      count(Element.prototype, 'matches');
      count(Element.prototype, 'getClientRects');
      count(window, 'getComputedStyle');
    });
    work[links] = {};
    for (const [from, to] of [['a[href="#150"]', 'link 151'], ['#end', 'link 0']]) {
      await page.focus(from);
      await page.evaluate(() => { window.work = 0; });
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.textContent), to);
      work[links][from] = await page.evaluate(() => window.work);
    }
  }
  assert.deepEqual(work[3000], work[300], JSON.stringify(work));
  await page.close();
});
