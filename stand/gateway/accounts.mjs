// Accounts and sessions. Session tokens are random and stored only as SHA-256 hashes.
import { createHash, randomBytes } from 'node:crypto';
import { HttpError } from '../lib/http.mjs';
import { hashPassword, verifyNothing, verifyPassword } from './passwords.mjs';

const PERIOD_MS = 30 * 24 * 3600 * 1000;
const EMAIL_FORM = /^[^\s@]+@[^\s@]+$/;
const MIN_PASSWORD = 6;
const MAX_PASSWORD = 1024;

export const PLAN_DEMO = 'Pro';
export const PLAN_NEW = 'Free';

const hashToken = (token) => createHash('sha256').update(token).digest('hex');

export function normalizeEmail(email) {
  return email.trim().toLowerCase();
}

function credentials(body) {
  const { email, password } = body;
  if (typeof email !== 'string' || typeof password !== 'string') {
    throw new HttpError(400, 'Укажите e-mail и пароль');
  }
  return { email: normalizeEmail(email), password };
}

export function createAccounts(db, { clock, sessionTtlMs }) {
  const byEmail = db.prepare('SELECT * FROM users WHERE email = ?');
  const byId = db.prepare('SELECT * FROM users WHERE id = ?');
  const insertUser = db.prepare(`INSERT INTO users (email, password_hash, plan, is_admin, created_at, period_end)
                                 VALUES (?, ?, ?, ?, ?, ?)`);
  const setPeriodEnd = db.prepare('UPDATE users SET period_end = ? WHERE id = ?');
  const insertSession = db.prepare(
    'INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, ?)');
  const sessionUser = db.prepare(`SELECT users.* FROM sessions JOIN users ON users.id = sessions.user_id
                                  WHERE token_hash = ? AND expires_at > ?`);
  const deleteSession = db.prepare('DELETE FROM sessions WHERE token_hash = ?');
  const deleteExpired = db.prepare('DELETE FROM sessions WHERE expires_at <= ?');

  async function createUser(email, password, { plan = PLAN_NEW, isAdmin = false } = {}) {
    const passwordHash = await hashPassword(password);
    const now = clock();
    try {
      const { lastInsertRowid } = insertUser.run(email, passwordHash, plan, isAdmin ? 1 : 0, now, now + PERIOD_MS);
      return byId.get(lastInsertRowid);
    } catch (error) {
      if (error.code === 'SQLITE_CONSTRAINT_UNIQUE') {
        throw new HttpError(409, 'Этот e-mail уже зарегистрирован');
      }
      throw error;
    }
  }

  function startSession(user) {
    const token = randomBytes(32).toString('base64url');
    const now = clock();
    deleteExpired.run(now);
    insertSession.run(hashToken(token), user.id, now, now + sessionTtlMs);
    return token;
  }

  return {
    /** Creates the demo account unless an account with that e-mail exists already. */
    async ensureDemo(email, password) {
      const normalized = normalizeEmail(email);
      if (byEmail.get(normalized)) return;
      try {
        await createUser(normalized, password, { plan: PLAN_DEMO, isAdmin: true });
      } catch (error) {
        if (!(error instanceof HttpError)) throw error;
      }
    },

    async register(body) {
      const { email, password } = credentials(body);
      if (email.length > 254 || !EMAIL_FORM.test(email)) throw new HttpError(400, 'Некорректный e-mail');
      if (password.length < MIN_PASSWORD) {
        throw new HttpError(400, `Пароль должен быть не короче ${MIN_PASSWORD} символов`);
      }
      if (password.length > MAX_PASSWORD) throw new HttpError(400, 'Слишком длинный пароль');
      if (byEmail.get(email)) throw new HttpError(409, 'Этот e-mail уже зарегистрирован');
      return startSession(await createUser(email, password));
    },

    async login(body) {
      const { email, password } = credentials(body);
      const user = password.length <= MAX_PASSWORD ? byEmail.get(email) : undefined;
      const ok = user ? await verifyPassword(password, user.password_hash) : await verifyNothing(password);
      if (!ok) throw new HttpError(401, 'Неверный e-mail или пароль');
      return startSession(user);
    },

    /** The signed-in user for an "Authorization: Bearer" header, or a 401. */
    authenticate(header) {
      const match = /^Bearer (\S+)$/.exec(header || '');
      if (!match) throw new HttpError(401, 'Требуется вход');
      const user = sessionUser.get(hashToken(match[1]), clock());
      if (!user) throw new HttpError(401, 'Сессия истекла или недействительна, войдите снова');
      return { user, tokenHash: hashToken(match[1]) };
    },

    logout(tokenHash) {
      deleteSession.run(tokenHash);
    },

    userById(id) {
      return byId.get(id);
    },

    /** The paid period rolls on by whole periods, so the demo tariff never lapses. */
    profile(user) {
      let periodEnd = user.period_end;
      const now = clock();
      if (periodEnd <= now) {
        periodEnd += Math.ceil((now - periodEnd + 1) / PERIOD_MS) * PERIOD_MS;
        setPeriodEnd.run(periodEnd, user.id);
      }
      return {
        email: user.email,
        plan: user.plan,
        period_end: new Date(periodEnd).toISOString(),
        is_admin: user.is_admin === 1,
      };
    },

    listUsers() {
      return db.prepare('SELECT id, email, plan, is_admin, created_at FROM users ORDER BY id').all();
    },
  };
}
