// The shell page against the real stand: sign-in, registration, the agent frame, the setup
// screen and the start rule of the embedded copy.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { AGENT_ORIGIN, APP, openShell, shot, signInAsDemo, startShellStand, storedToken, waitForAgent } from './fixtures/shell/support.mjs';

let shell;

before(async () => {
  shell = await startShellStand();
});

after(async () => {
  await shell?.close();
});

test('the document as built: head, title and icon from the gateway', async () => {
  const page = await openShell(shell.browser, { integration: false });
  const head = await page.evaluate(() => ({
    lang: document.documentElement.lang,
    title: document.title,
    icon: document.querySelector('link[rel=icon]').href,
    order: [...document.head.children].map((el) => el.tagName + (el.rel ? `:${el.rel}` : '')),
    scriptCrossOrigin: document.querySelector('script[type=module]').hasAttribute('crossorigin'),
    rootChildren: document.body.children.length,
  }));
  assert.deepEqual(head, {
    lang: 'ru',
    title: 'Zelvora',
    icon: 'http://127.0.0.1:4000/static/logo.png',
    order: ['META', 'META', 'LINK:icon', 'TITLE', 'SCRIPT', 'LINK:stylesheet'],
    scriptCrossOrigin: true,
    rootChildren: 1,
  });
  await shot(page, 'sign-in');
  await page.context().close();
});

test('signs in with the demo account, shows the agent, and a reload keeps the session', async () => {
  const page = await openShell(shell.browser);
  await signInAsDemo(page);
  const frame = page.frames().find((f) => f.url().startsWith(AGENT_ORIGIN));
  assert.ok(frame, 'the agent page is in the frame');
  assert.ok(await storedToken(page));

  await page.reload();
  await waitForAgent(page);
  assert.equal(await page.getByRole('button', { name: 'Войти', exact: true }).count(), 0);
  assert.equal(await page.title(), 'Zelvora');
  await page.context().close();
});

test('the boot cover lies over the frame until the agent page has loaded', async () => {
  const page = await openShell(shell.browser);
  let release;
  const agentHeld = new Promise((resolve) => { release = resolve; });
  await page.route(`${AGENT_ORIGIN}/`, async (route) => {
    await agentHeld;
    await route.continue();
  });
  await page.getByRole('button', { name: 'Войти', exact: true }).click();
  await page.locator('iframe.znt').waitFor();
  const cover = await page.evaluate(() => {
    const box = document.querySelector('.boot-cover').getBoundingClientRect();
    const frame = document.querySelector('iframe.znt').getBoundingClientRect();
    return { sameBox: JSON.stringify(box) === JSON.stringify(frame), text: document.querySelector('.boot-cover').textContent };
  });
  assert.deepEqual(cover, { sameBox: true, text: 'ZelvoraЗагрузка агента…' });
  await shot(page, 'boot-cover');
  release();
  await waitForAgent(page);
  await page.context().close();
});

test('registers a new account and signs it in', async () => {
  const page = await openShell(shell.browser);
  await page.getByRole('button', { name: 'Регистрация' }).click();
  await page.locator('input[type=email]').fill(`new-${Date.now()}@zelvora.local`);
  await page.locator('input[type=password]').fill('a-new-password-1');
  await page.getByRole('button', { name: 'Создать аккаунт' }).click();
  await waitForAgent(page);
  assert.ok(await storedToken(page));
  await page.context().close();
});

test('a wrong password shows the gateway message and keeps the fields', async () => {
  const page = await openShell(shell.browser);
  await page.locator('input[type=password]').fill('not-the-password');
  await page.getByRole('button', { name: 'Войти', exact: true }).click();
  await page.locator('.error').waitFor();
  assert.equal(await page.locator('.error').textContent(), 'Неверный e-mail или пароль');
  assert.equal(await page.locator('input[type=password]').inputValue(), 'not-the-password');
  assert.equal(await storedToken(page), null);
  await page.context().close();
});

/** Signed in, then reloaded with the agent stopped: the setup screen once the start-up answered. */
async function setupScreenAfterReload(page) {
  await signInAsDemo(page);
  await shell.stand.stopAgent();
  await page.reload();
  await page.getByRole('heading', { name: 'ZNT ещё не запущен' }).waitFor();
  // The profile arrives with the runtime's answer, which waits on the agent's health check.
  await page.locator('.setup .muted.small').filter({ hasText: /^demo@zelvora\.local · выйти$/ }).waitFor();
}

test('with the agent stopped a reload shows the setup screen, and its sign-out returns to sign-in', async () => {
  const page = await openShell(shell.browser);
  try {
    await setupScreenAfterReload(page);
    await shot(page, 'setup');

    await page.getByRole('button', { name: 'выйти' }).click();
    await page.getByRole('button', { name: 'Войти', exact: true }).waitFor();
    assert.equal(await storedToken(page), null);
  } finally {
    await shell.stand.startAgent();
  }
  await page.context().close();
});

test('the setup screen asks for the agent again by itself and puts it up once it runs', async () => {
  const page = await openShell(shell.browser);
  try {
    // The start-up has answered: from here on only the page's own asking can bring the agent.
    await setupScreenAfterReload(page);
  } finally {
    await shell.stand.startAgent();
  }
  await waitForAgent(page);
  assert.ok(await storedToken(page));
  await page.context().close();
});

test('the embedded copy moves to the gateway page and leaves no way back', async () => {
  const context = await shell.browser.newContext();
  const page = await context.newPage();
  await page.goto('about:blank');
  // Chromium resolves every *.localhost name to the loopback, so the gateway serves this copy.
  await page.goto('http://zelvora.localhost:4000/app/');
  await page.waitForURL(APP);
  await page.getByRole('button', { name: 'Войти', exact: true }).waitFor();
  await page.goBack();
  assert.equal(page.url(), 'about:blank');
  await context.close();
});
