// The stand's demo agent page in real Chromium: the layout the integration script relies on,
// the collapsible sidebar, the chat that uses up the bound account's limits, and the page report.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startStandWithBrowser } from './lib/stand.mjs';

let env;
before(async () => {
  env = await startStandWithBrowser({ gatewayPort: 0, agentPort: 0 });
});
after(() => env?.close());

async function openAgent(query = '') {
  const page = await env.browser.newPage({ viewport: { width: 1280, height: 840 } });
  await page.goto(`${env.stand.agentUrl}/${query}`);
  return page;
}

const columnWidth = (page) =>
  page.evaluate(() => document.querySelector('[data-slot="sidebar"]').parentElement.getBoundingClientRect().width);

/** Clicks the sidebar toggle and waits until the column's width animation has ended. */
async function toggleSidebar(page) {
  const ended = page.evaluate(() => new Promise((resolve) => {
    const column = document.querySelector('[data-slot="sidebar"]').parentElement;
    column.addEventListener('transitionend', (e) => e.propertyName === 'width' && resolve());
  }));
  await page.click('#collapse');
  await ended;
  return columnWidth(page);
}

/** The latest page report that satisfies `accept`, waiting for the page to send it. */
async function reportWhere(accept) {
  for (;;) {
    const answer = await fetch(`${env.stand.agentUrl}/__report`);
    if (answer.ok) {
      const { facts } = await answer.json();
      if (accept(facts)) return facts;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

test('the page offers what the integration relies on, in a 1280 x 840 window', { timeout: 60_000 }, async () => {
  const page = await openAgent();
  const facts = await page.evaluate(() => {
    const rect = (el) => el.getBoundingClientRect().toJSON();
    const login = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Войти');
    const preview = [...document.querySelectorAll('span, div')].find((el) => el.textContent.trim() === 'Preview');
    const action = document.querySelector('[data-slot="sidebar.footer.action"]');
    const column = document.querySelector('[data-slot="sidebar"]').parentElement;
    return {
      title: document.title,
      icon: document.querySelector('link[rel="icon"]')?.getAttribute('href'),
      login: rect(login),
      preview: rect(preview),
      actionsInContainer: action.parentElement.querySelectorAll('[data-slot="sidebar.footer.action"]').length,
      slots: ['sidebar.brand.mark', 'sidebar.brand.name', 'conversation.hero.brand.mark']
        .map((slot) => document.querySelectorAll(`[data-slot="${slot}"]`).length),
      transition: getComputedStyle(column).transitionProperty,
    };
  });
  assert.match(facts.title, /deepseek/i);
  assert.notEqual(facts.title, facts.title.toLowerCase());
  assert.equal(facts.icon, '/favicon.svg');
  assert.ok(facts.login.width > 0 && facts.login.left < 320 && facts.login.top > 400, JSON.stringify(facts.login));
  assert.ok(facts.preview.height > 0 && facts.preview.height < 60, JSON.stringify(facts.preview));
  assert.ok(facts.actionsInContainer >= 1);
  assert.deepEqual(facts.slots, [1, 1, 1]);
  assert.match(facts.transition, /width|all/);

  assert.ok((await columnWidth(page)) >= 80);
  assert.ok((await toggleSidebar(page)) < 80);
  assert.ok((await toggleSidebar(page)) >= 80);
  await page.close();
});

test('the page report follows the page, the collapsed sidebar included', { timeout: 60_000 }, async () => {
  // Reports of every page go to the same place: this page is told apart by its address.
  const page = await openAgent('?report');
  const first = await reportWhere((f) => f.url.endsWith('/?report') && f.sidebar && !f.sidebar.collapsed);
  assert.equal(first.title, 'DeepSeek Chat');
  assert.equal(first.login_button.shown, true);
  assert.deepEqual(first.preview_labels, [{ text: 'Preview', shown: true }]);
  assert.equal(first.account_row.count, 0);
  await toggleSidebar(page);
  // The report sent once the width animation has ended shows the narrow column.
  const collapsed = await reportWhere((f) => f.page_id === first.page_id && f.sidebar.width < 80);
  assert.equal(collapsed.sidebar.collapsed, true);
  await page.close();
});

test('a chat message in the page uses up the bound account limits', { timeout: 60_000 }, async () => {
  const call = (path, options = {}) => fetch(`${env.stand.gatewayUrl}${path}`, {
    ...options, headers: { 'Content-Type': 'application/json', ...options.headers },
  }).then((r) => r.json());
  const { token } = await call('/auth/login', {
    method: 'POST', body: JSON.stringify({ email: 'demo@zelvora.local', password: 'test90817' }),
  });
  const auth = { Authorization: `Bearer ${token}` };
  await call('/app/bind-znt', { method: 'POST', headers: auth, body: JSON.stringify({ znt_token: 'znt_bind_desktop' }) });
  const before = (await call('/me/limits', { headers: auth })).windows[0].left_pct;

  const page = await openAgent();
  await page.fill('#prompt', 'Привет, <b>агент</b>');
  await page.press('#prompt', 'Enter');
  const reply = page.locator('.message.assistant');
  await reply.waitFor();
  assert.match(await reply.textContent(), /Привет, <b>агент<\/b>/);
  assert.equal(await page.locator('.message b').count(), 0);
  await page.waitForFunction(() => document.getElementById('account-status').textContent.includes('demo@zelvora.local'));
  assert.equal((await call('/me/limits', { headers: auth })).windows[0].left_pct, before - 4);
  await page.close();
});
