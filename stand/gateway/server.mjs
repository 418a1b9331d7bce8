// The gateway server: JSON interface, pages, and its SQLite store.
import { createServer } from 'node:http';
import { createAccounts } from './accounts.mjs';
import { openDatabase } from './database.mjs';
import { createApiRoutes } from './api.mjs';
import { servePage } from './pages.mjs';
import { closeServer, guardServer, HttpError, listen, sendError, sendJson } from '../lib/http.mjs';
import { createLimits } from './limits.mjs';
import { createRequestGuard } from '../lib/request-guard.mjs';
import { HOST } from '../lib/settings.mjs';

/**
 * Builds the gateway on `settings` (see settings.mjs). `agentOrigin` is a function so the
 * agent's address may be settled after the gateway is built; `clock` gives milliseconds.
 */
export async function createGateway(settings, { clock = Date.now, agentOrigin } = {}) {
  const db = openDatabase(settings.dataDir);
  const accounts = createAccounts(db, { clock, sessionTtlMs: settings.sessionTtlMs });
  const limits = createLimits(db, { clock });
  await accounts.ensureDemo(settings.demoEmail, settings.demoPassword);
  const originOfAgent = agentOrigin ?? (() => `http://${HOST}:${settings.agentPort}`);
  const routes = createApiRoutes({ db, accounts, limits, settings, agentOrigin: originOfAgent, clock });
  const apiPaths = new Set(Object.keys(routes).map((key) => key.split(' ')[1]));
  const checkRequest = createRequestGuard(settings);

  async function handle(req, res) {
    checkRequest(req);
    // The raw path, never resolved against a base: "//host" must not become another host.
    const path = (req.url || '').split('?')[0];
    if (!path.startsWith('/')) throw new HttpError(400, 'Некорректный адрес');
    const route = routes[`${req.method} ${path}`];
    if (route) return route(req, res);
    if ((req.method === 'GET' || req.method === 'HEAD') && (await servePage(req, res, path, settings))) return;
    if (apiPaths.has(path)) throw new HttpError(405, 'Метод не поддерживается');
    sendJson(res, 404, { message: 'Не найдено' });
  }

  const server = guardServer(createServer((req, res) => {
    handle(req, res).catch((error) => sendError(res, error));
  }));

  return {
    server,
    db,
    listen: (port = settings.gatewayPort) => listen(server, port, HOST),
    async close() {
      await closeServer(server);
      db.close();
    },
  };
}
