// Limits on guessing: refused sign-ins (or registrations) are counted per e-mail and per client
// address. Each counted failure slows the next attempt a little; at the limit the attempt is
// refused with 429 until the pause since the last failure has passed. An attempt counts from
// the moment it starts, so a burst of parallel guesses meets the limit as a series would.
import { setTimeout as delay } from 'node:timers/promises';
import { HttpError } from '../lib/http.mjs';
import { normalizeEmail } from './accounts.mjs';

const MAX_SLOWDOWN_STEPS = 8;
const SWEEP_SIZE = 1000;

function plural(n, one, few, many) {
  const tens = n % 100;
  if (tens >= 11 && tens <= 14) return many;
  if (n % 10 === 1) return one;
  if (n % 10 >= 2 && n % 10 <= 4) return few;
  return many;
}

/** "через 45 секунд", "через 5 минут": when the pause ends, rounded up. */
export function waitText(ms) {
  const seconds = Math.max(1, Math.ceil(ms / 1000));
  if (seconds < 60) return `через ${seconds} ${plural(seconds, 'секунду', 'секунды', 'секунд')}`;
  const minutes = Math.ceil(seconds / 60);
  return `через ${minutes} ${plural(minutes, 'минуту', 'минуты', 'минут')}`;
}

export function createAttemptLimits(settings, { clock }) {
  const failures = new Map(); // key → { count, until }

  // Expired entries are dropped when read, and all at once when many have gathered.
  function sweep() {
    if (failures.size < SWEEP_SIZE) return;
    for (const [key, entry] of failures) if (entry.until <= clock()) failures.delete(key);
  }

  function current(key) {
    const entry = failures.get(key);
    if (entry && entry.until <= clock()) failures.delete(key);
    return failures.get(key);
  }

  function keysOf(action, req, body) {
    const keys = [{ key: `${action} client ${req.socket.remoteAddress}`, limit: settings.signInClientFailures }];
    if (typeof body.email === 'string') {
      keys.push({ key: `${action} email ${normalizeEmail(body.email)}`, limit: settings.signInEmailFailures, email: true });
    }
    return keys;
  }

  /**
   * Runs `work` (sign-in or registration, `action`) for the request unless its e-mail or client
   * has used up its failures; a success clears the e-mail's failures and does not count.
   */
  return async function limited(action, req, body, work) {
    sweep();
    const keys = keysOf(action, req, body);
    const now = clock();
    const blocked = keys.map(({ key, limit }) => ({ entry: current(key), limit }))
      .filter(({ entry, limit }) => entry && entry.count >= limit).map(({ entry }) => entry);
    if (blocked.length > 0) {
      const waitMs = Math.max(...blocked.map((entry) => entry.until)) - now;
      throw new HttpError(429, `Слишком много неудачных попыток. Попробуйте снова ${waitText(waitMs)}.`,
        { 'Retry-After': String(Math.max(1, Math.ceil(waitMs / 1000))) });
    }
    const earlier = Math.max(0, ...keys.map(({ key }) => current(key)?.count ?? 0));
    for (const { key } of keys) {
      const entry = current(key) ?? { count: 0 };
      failures.set(key, { count: entry.count + 1, until: now + settings.signInLockMs });
    }
    if (earlier > 0 && settings.signInSlowdownMs > 0) {
      await delay(Math.min(earlier, MAX_SLOWDOWN_STEPS) * settings.signInSlowdownMs);
    }
    const result = await work();
    for (const { key, email } of keys) {
      const entry = current(key);
      if (!entry) continue;
      if (email || entry.count <= 1) failures.delete(key);
      else entry.count -= 1;
    }
    return result;
  };
}
