// Usage windows and the free day of an account. Windows reset lazily: whenever one is read
// after its reset time, it is full again and its next reset moves on by whole periods.
import { HttpError } from '../lib/http.mjs';

const HOUR = 3600 * 1000;
const DAY = 24 * HOUR;

export const WINDOWS = [
  { id: '5h', periodMs: 5 * HOUR },
  { id: '7d', periodMs: 7 * DAY },
  { id: '30d', periodMs: 30 * DAY },
];
export const FREE_DAY_LENGTH_MS = DAY;
export const FREE_DAY_INTERVAL_MS = 7 * DAY;
/** The window that an active free day lifts. */
export const LIFTED_WINDOW = '5h';
/** Share of each window one chat message uses up, in percent. */
export const MESSAGE_COST = { '5h': 4, '7d': 1, '30d': 0.5 };

const iso = (ms) => (ms == null ? null : new Date(ms).toISOString());

export function nextReset(resetsAt, periodMs, now) {
  if (now < resetsAt) return resetsAt;
  return resetsAt + (Math.floor((now - resetsAt) / periodMs) + 1) * periodMs;
}

export function freeDayState(row, now) {
  const activeUntil = row?.active_until ?? null;
  const last = row?.last_activated_at ?? null;
  const active = activeUntil != null && now < activeUntil;
  const nextAvailable = last == null ? null : last + FREE_DAY_INTERVAL_MS;
  return {
    active,
    available: !active && (nextAvailable == null || now >= nextAvailable),
    expires_at: active ? iso(activeUntil) : null,
    next_available_at: nextAvailable != null && now < nextAvailable ? iso(nextAvailable) : null,
  };
}

export function createLimits(db, { clock }) {
  const selectWindows = db.prepare('SELECT id, left_pct, resets_at FROM usage_windows WHERE user_id = ?');
  const upsertWindow = db.prepare(`INSERT INTO usage_windows (user_id, id, left_pct, resets_at) VALUES (?, ?, ?, ?)
                                   ON CONFLICT (user_id, id) DO UPDATE SET left_pct = excluded.left_pct,
                                   resets_at = excluded.resets_at`);
  const selectFreeDay = db.prepare('SELECT active_until, last_activated_at FROM free_days WHERE user_id = ?');
  const upsertFreeDay = db.prepare(`INSERT INTO free_days (user_id, active_until, last_activated_at) VALUES (?, ?, ?)
                                    ON CONFLICT (user_id) DO UPDATE SET active_until = excluded.active_until,
                                    last_activated_at = excluded.last_activated_at`);

  /** Current windows of a user, created full on first use and reset where due. */
  function currentWindows(userId, now) {
    const stored = new Map(selectWindows.all(userId).map((row) => [row.id, row]));
    return WINDOWS.map(({ id, periodMs }) => {
      const row = stored.get(id);
      let next = row ? { ...row } : { id, left_pct: 100, resets_at: now + periodMs };
      if (row && now >= row.resets_at) {
        next = { id, left_pct: 100, resets_at: nextReset(row.resets_at, periodMs, now) };
      }
      if (!row || next.resets_at !== row.resets_at) upsertWindow.run(userId, id, next.left_pct, next.resets_at);
      return next;
    });
  }

  function record(userId, now) {
    const freeDay = freeDayState(selectFreeDay.get(userId), now);
    return {
      windows: currentWindows(userId, now).map((w) => ({
        id: w.id,
        left_pct: w.left_pct,
        resets_at: iso(w.resets_at),
      })),
      free_day: freeDay,
    };
  }

  return {
    limits: db.transaction((userId) => record(userId, clock())),

    activateFreeDay: db.transaction((userId) => {
      const now = clock();
      const state = freeDayState(selectFreeDay.get(userId), now);
      if (state.active) throw new HttpError(409, 'Free day уже активен');
      if (!state.available) throw new HttpError(409, 'Free day пока недоступен: он включается раз в 7 дней');
      upsertFreeDay.run(userId, now + FREE_DAY_LENGTH_MS, now);
      // The free day lifts the 5-hour window: it starts full and is not used up while active.
      const lifted = currentWindows(userId, now).find((w) => w.id === LIFTED_WINDOW);
      upsertWindow.run(userId, LIFTED_WINDOW, 100, lifted.resets_at);
      return record(userId, now);
    }),

    /** Uses up one message's share of every window, or refuses when a window is empty. */
    chargeMessage: db.transaction((userId) => {
      const now = clock();
      const { active } = freeDayState(selectFreeDay.get(userId), now);
      const windows = currentWindows(userId, now);
      const charged = windows.filter((w) => !(active && w.id === LIFTED_WINDOW));
      const empty = charged.find((w) => w.left_pct <= 0);
      if (empty) {
        throw new HttpError(429, `Лимит окна ${empty.id} исчерпан, сброс: ${iso(empty.resets_at)}`);
      }
      for (const w of charged) {
        const left = Math.max(0, Math.round((w.left_pct - MESSAGE_COST[w.id]) * 100) / 100);
        upsertWindow.run(userId, w.id, left, w.resets_at);
      }
      return record(userId, now);
    }),
  };
}
