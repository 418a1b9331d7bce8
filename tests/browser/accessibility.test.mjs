// axe-core against WCAG 2.2 AA, with the label-in-name check, on every page and state the
// product shows and on the stand's demo agent page: no serious or critical violation.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { blockingViolations } from './lib/axe.mjs';
import {
  AGENT_ORIGIN, APP, GATEWAY, openPanelFromRow, openShell, registerAccount, signedInWithRow, startShellStand, storeToken,
} from './fixtures/shell/support.mjs';

const RECOVERY_TEMPLATE = readFileSync(new URL('../../src/features/recovery/recovery.html', import.meta.url), 'utf8');

let shell;

before(async () => {
  shell = await startShellStand();
});

after(async () => {
  await shell?.close();
});

/** The sign-in card, with the integration script as the desktop window runs it. */
const signInCard = () => openShell(shell.browser, { integration: true });

async function collapseSidebar(frame) {
  await frame.locator('#collapse').click();
  await frame.locator('[data-slot="sidebar"]').evaluate((sidebar) => new Promise((resolve) => {
    const column = sidebar.parentElement;
    if (column.getBoundingClientRect().width < 80) resolve();
    column.addEventListener('transitionend', () => resolve(), { once: true });
  }));
}

async function agentPage(collapsed) {
  const page = await shell.browser.newPage({ viewport: { width: 1280, height: 840 } });
  await page.goto(`${AGENT_ORIGIN}/`);
  if (collapsed) await collapseSidebar(page.mainFrame());
  return page;
}

// The program's own pages as it fills their template, with the gateway's own address.
const RECOVERY_PAGES = {
  'gateway-down': {
    HEADING: 'Шлюз не отвечает',
    TEXT: 'Шлюз по адресу http://127.0.0.1:4000 не отвечает. Zelvora проверяет его каждые 3 секунды и откроется сама, как только он ответит.',
    HINT: 'Локальный демо-стенд запускается из папки с исходным кодом командой ./start.sh.',
  },
  'gateway-error': {
    HEADING: 'Шлюз отвечает с ошибкой',
    TEXT: 'Шлюз по адресу http://127.0.0.1:4000 ответил ошибкой HTTP 500. Zelvora повторяет попытку каждые 3 секунды и откроется сама, как только шлюз отдаст страницу.',
    HINT: 'Если вы уже входили, входить заново не придётся.',
  },
};

async function recoveryPage(kind) {
  const fields = { KIND: kind, ...RECOVERY_PAGES[kind], BUTTON: 'Повторить', START_URL: APP };
  const html = RECOVERY_TEMPLATE.replace(/\{\{(\w+)\}\}/g, (_, name) => fields[name]);
  const page = await shell.browser.newPage({ viewport: { width: 1280, height: 840 } });
  await page.setContent(html);
  return page;
}

// A stored session whose profile the gateway fails to give: the shell page keeps it and retries.
async function gatewayTroubleScreen() {
  const page = await openShell(shell.browser);
  await storeToken(page, await registerAccount(`axe-trouble-${Date.now()}@zelvora.local`));
  await page.route(`${GATEWAY}/me`, (route) => route.fulfill({ status: 500, body: '{}' }));
  await page.reload();
  await page.getByRole('heading', { name: 'Шлюз работает с ошибками' }).waitFor();
  return page;
}

const CASES = [
  { name: 'sign-in card', open: signInCard },
  {
    name: 'sign-in card with a refusal shown',
    open: async () => {
      const page = await signInCard();
      await page.getByLabel('Пароль').fill('wrong-password');
      await page.getByRole('button', { name: 'Войти', exact: true }).click();
      await page.getByRole('alert').waitFor();
      return page;
    },
  },
  {
    name: 'registration mode',
    open: async () => {
      const page = await signInCard();
      await page.getByRole('button', { name: 'Регистрация' }).click();
      await page.getByRole('button', { name: 'Создать аккаунт' }).waitFor();
      return page;
    },
  },
  {
    name: 'boot cover',
    open: async () => {
      const page = await signInCard();
      // The agent page is held back, so the cover stays while axe looks.
      await page.route(`${AGENT_ORIGIN}/`, () => {});
      await page.getByRole('button', { name: 'Войти', exact: true }).click();
      await page.getByRole('status').waitFor();
      return page;
    },
  },
  { name: 'signed-in page', open: async () => (await signedInWithRow(shell.browser)).page },
  {
    name: 'signed-in page, agent sidebar collapsed',
    open: async () => {
      const { page } = await signedInWithRow(shell.browser);
      const frame = page.frames().find((candidate) => candidate.url().startsWith(AGENT_ORIGIN));
      await collapseSidebar(frame);
      await frame.locator('[data-zelvora-account][data-compact="1"]').waitFor();
      return page;
    },
  },
  {
    name: 'account panel open',
    open: async () => {
      const { page, row } = await signedInWithRow(shell.browser);
      await openPanelFromRow(page, row);
      return page;
    },
  },
  { name: 'gateway trouble screen, session kept', open: gatewayTroubleScreen },
  { name: 'gateway-down page', open: () => recoveryPage('gateway-down') },
  { name: 'gateway-error page', open: () => recoveryPage('gateway-error') },
  { name: 'demo agent page, sidebar expanded', open: () => agentPage(false) },
  { name: 'demo agent page, sidebar collapsed', open: () => agentPage(true) },
];

for (const { name, open } of CASES) {
  test(`axe finds nothing serious or critical: ${name}`, { timeout: 60_000 }, async () => {
    const page = await open();
    try {
      const { lines, ran } = await blockingViolations(page);
      assert.deepEqual(lines, []);
      assert.ok(ran.has('label-content-name-mismatch') && ran.has('color-contrast'), 'the rules looked for ran');
    } finally {
      await page.context().close();
    }
  });
}
