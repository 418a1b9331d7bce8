// The demo agent server: its page, a health check, a chat that charges the bound account
// through the gateway, and the page report (what the page last said it shows).
import { createServer } from 'node:http';
import { join } from 'node:path';
import { closeServer, guardServer, HttpError, listen, readJsonBody, sendError, sendFile, sendJson } from '../lib/http.mjs';
import { createRequestGuard } from '../lib/request-guard.mjs';
import { HOST, STAND_DIR } from '../lib/settings.mjs';

const PAGE_DIR = join(STAND_DIR, 'agent', 'page');
const PAGE_FILES = {
  '/': 'index.html',
  '/index.html': 'index.html',
  '/app.css': 'app.css',
  '/app.js': 'app.js',
  '/report.js': 'report.js',
  '/favicon.svg': 'favicon.svg',
};
const MAX_PROMPT = 4000;
const GATEWAY_TIMEOUT_MS = 3000;

function replyTo(text) {
  const quoted = text.length > 200 ? `${text.slice(0, 200)}…` : text;
  return `Это демо-агент локального стенда. Вы написали: «${quoted}». ` +
    'Каждое сообщение расходует часть лимитов привязанного аккаунта.';
}

export function createAgent(settings, { gatewayOrigin } = {}) {
  const originOfGateway = gatewayOrigin ?? (() => `http://${HOST}:${settings.gatewayPort}`);
  let lastReport = null;
  let reportCount = 0;
  const checkRequest = createRequestGuard(settings);
  // Only the shell page, at the address its build fixed, may frame the agent page.
  const shell = new URL(settings.shellOrigin);
  const shellOnLocalhost = Object.assign(new URL(shell), { hostname: 'localhost' });
  const framing = { 'Content-Security-Policy': `frame-ancestors ${shell.origin} ${shellOnLocalhost.origin}` };

  /** Calls the gateway's agent interface; its refusals pass through with their status. */
  async function gateway(method, path) {
    let answer;
    try {
      answer = await fetch(`${originOfGateway()}${path}`, {
        method,
        headers: { 'Content-Type': 'application/json', 'X-Znt-Agent-Key': settings.agentKey },
        signal: AbortSignal.timeout(GATEWAY_TIMEOUT_MS),
      });
    } catch {
      throw new HttpError(502, 'Gateway недоступен');
    }
    const body = await answer.json().catch(() => ({}));
    if (!answer.ok) throw new HttpError(answer.status, body.message || `Gateway: HTTP ${answer.status}`);
    return body;
  }

  const routes = {
    'GET /health': (req, res) => sendJson(res, 200, { ok: true }),
    'GET /api/account': async (req, res) => sendJson(res, 200, await gateway('GET', '/znt/account')),
    'POST /api/chat': async (req, res) => {
      const { text } = await readJsonBody(req);
      if (typeof text !== 'string' || text.trim() === '') throw new HttpError(400, 'Пустое сообщение');
      if (text.length > MAX_PROMPT) throw new HttpError(400, 'Слишком длинное сообщение');
      const account = await gateway('POST', '/znt/usage');
      sendJson(res, 200, { reply: replyTo(text.trim()), ...account });
    },
    'POST /__report': async (req, res) => {
      const facts = await readJsonBody(req);
      reportCount += 1;
      lastReport = { count: reportCount, received_at: new Date().toISOString(), facts };
      sendJson(res, 200, { ok: true });
    },
    'GET /__report': (req, res) => {
      if (!lastReport) throw new HttpError(404, 'Страница агента ещё ничего не сообщила');
      sendJson(res, 200, lastReport);
    },
  };

  async function handle(req, res) {
    checkRequest(req);
    const path = (req.url || '').split('?')[0];
    const route = routes[`${req.method} ${path}`];
    if (route) return route(req, res);
    const file = PAGE_FILES[path];
    if (file && (req.method === 'GET' || req.method === 'HEAD')) {
      await sendFile(req, res, join(PAGE_DIR, file), { 'Cache-Control': 'no-cache', ...framing });
      return;
    }
    sendJson(res, 404, { message: 'Не найдено' });
  }

  const server = guardServer(createServer((req, res) => {
    handle(req, res).catch((error) => sendError(res, error));
  }));

  return {
    server,
    listen: (port = settings.agentPort) => listen(server, port, HOST),
    close: () => closeServer(server),
  };
}
