// The gateway's JSON interface: accounts, sessions, limits, the free day and the agent runtime.
import { timingSafeEqual } from 'node:crypto';
import { HttpError, readJsonBody, sendJson } from '../lib/http.mjs';
import { isHealthy } from '../lib/health.mjs';
import { createAttemptLimits } from './attempt-limits.mjs';

function sameSecret(given, expected) {
  const a = Buffer.from(String(given ?? ''));
  const b = Buffer.from(expected);
  return a.length === b.length && timingSafeEqual(a, b);
}

/** Routes as "METHOD path" → handler(req, res). */
export function createApiRoutes({ db, accounts, limits, settings, agentOrigin, clock }) {
  const bound = db.prepare('SELECT user_id FROM agent_binding WHERE slot = 1');
  const bind = db.prepare(`INSERT INTO agent_binding (slot, user_id, bound_at) VALUES (1, ?, ?)
                           ON CONFLICT (slot) DO UPDATE SET user_id = excluded.user_id, bound_at = excluded.bound_at`);
  const unbind = db.prepare('DELETE FROM agent_binding WHERE slot = 1 AND user_id = ?');

  const limited = createAttemptLimits(settings, { clock });
  const signedIn = (req) => accounts.authenticate(req.headers.authorization);

  async function runtime() {
    return { znt_url: (await isHealthy(agentOrigin())) ? `${agentOrigin()}/` : null };
  }

  async function checkBindToken(req) {
    const body = await readJsonBody(req);
    if (!sameSecret(body.znt_token, settings.bindToken)) {
      throw new HttpError(403, 'Неверный токен привязки агента');
    }
  }

  /** The agent's own calls carry the key the stand gave both servers. */
  function boundUser(req) {
    if (!settings.agentKey || !sameSecret(req.headers['x-znt-agent-key'], settings.agentKey)) {
      throw new HttpError(403, 'Доступ только для агента стенда');
    }
    const row = bound.get();
    if (!row) throw new HttpError(409, 'Агент не привязан к аккаунту');
    return accounts.userById(row.user_id);
  }

  return {
    'GET /health': (req, res) => sendJson(res, 200, { ok: true }),

    'POST /auth/login': async (req, res) => {
      const body = await readJsonBody(req);
      sendJson(res, 200, { token: await limited('login', req, body, () => accounts.login(body)) });
    },
    'POST /auth/register': async (req, res) => {
      const body = await readJsonBody(req);
      sendJson(res, 201, { token: await limited('register', req, body, () => accounts.register(body)) });
    },
    'POST /auth/logout': (req, res) => {
      accounts.logout(signedIn(req).tokenHash);
      sendJson(res, 200, { ok: true });
    },

    'GET /me': (req, res) => sendJson(res, 200, accounts.profile(signedIn(req).user)),
    'GET /me/limits': (req, res) => sendJson(res, 200, limits.limits(signedIn(req).user.id)),
    'POST /me/free-day': (req, res) => {
      const { free_day: freeDay } = limits.activateFreeDay(signedIn(req).user.id);
      sendJson(res, 200, { free_day: freeDay });
    },

    'GET /app/runtime': async (req, res) => sendJson(res, 200, await runtime()),
    'POST /app/bind-znt': async (req, res) => {
      const { user } = signedIn(req);
      await checkBindToken(req);
      bind.run(user.id, clock());
      sendJson(res, 200, { ok: true, runtime: await runtime() });
    },
    'POST /app/unbind-znt': async (req, res) => {
      const { user } = signedIn(req);
      await checkBindToken(req);
      unbind.run(user.id);
      sendJson(res, 200, { ok: true });
    },

    'GET /znt/account': (req, res) => {
      const user = boundUser(req);
      sendJson(res, 200, { email: user.email, ...limits.limits(user.id) });
    },
    'POST /znt/usage': (req, res) => {
      const user = boundUser(req);
      sendJson(res, 200, { email: user.email, ...limits.chargeMessage(user.id) });
    },

    'GET /admin/api/users': (req, res) => {
      const { user } = signedIn(req);
      if (user.is_admin !== 1) throw new HttpError(403, 'Нет прав администратора');
      const binding = bound.get();
      const users = accounts.listUsers().map((u) => ({
        email: u.email,
        plan: u.plan,
        is_admin: u.is_admin === 1,
        created_at: new Date(u.created_at).toISOString(),
        agent_bound: binding?.user_id === u.id,
        ...limits.limits(u.id),
      }));
      sendJson(res, 200, { users });
    },
  };
}
