// Limits on guessing. Refused sign-ins (or registrations) are counted per e-mail and per client
// address. An e-mail that has used up its failures is refused with 429, right password or not,
// until the pause since its last failure has passed: guessing one account's password stays slow.
// The client's failures only slow its attempts down, a little more for each, up to a few seconds:
// every local program is the same client (127.0.0.1), so a flood of failures for other e-mails
// must never keep an account's owner out. An attempt counts from the moment it starts, so a burst
// of parallel guesses at one e-mail meets its limit as a series would.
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

/**
 * `sleep(ms)` waits before a slowed attempt (a timer unless a test gives its own).
 */
export function createAttemptLimits(settings, { clock, sleep = delay }) {
  const failures = new Map(); // key → { count, until }

  // Expired entries are dropped when read, and all at once when many have gathered. Each entry
  // costs its attempt a password hash, which bounds how many a pause can gather.
  function sweep() {
    if (failures.size < SWEEP_SIZE) return;
    for (const [key, entry] of failures) if (entry.until <= clock()) failures.delete(key);
  }

  function current(key) {
    const entry = failures.get(key);
    if (entry && entry.until <= clock()) failures.delete(key);
    return failures.get(key);
  }

  function refusal(waitMs) {
    return new HttpError(429, `Слишком много неудачных попыток. Попробуйте снова ${waitText(waitMs)}.`,
      { 'Retry-After': String(Math.max(1, Math.ceil(waitMs / 1000))) });
  }

  /**
   * Runs `work` (sign-in or registration, `action`) for the request unless its e-mail has used
   * up its failures; a success clears the e-mail's failures and does not count.
   */
  return async function limited(action, req, body, work) {
    sweep();
    const client = `${action} client ${req.socket.remoteAddress}`;
    const account = typeof body.email === 'string' ? `${action} email ${normalizeEmail(body.email)}` : null;
    const now = clock();
    const spent = account && current(account);
    if (spent && spent.count >= settings.signInEmailFailures) throw refusal(spent.until - now);
    const keys = account ? [client, account] : [client];
    const earlier = Math.max(0, ...keys.map((key) => current(key)?.count ?? 0));
    for (const key of keys) {
      const entry = current(key) ?? { count: 0 };
      failures.set(key, { count: entry.count + 1, until: now + settings.signInLockMs });
    }
    if (earlier > 0 && settings.signInSlowdownMs > 0) {
      await sleep(Math.min(earlier, MAX_SLOWDOWN_STEPS) * settings.signInSlowdownMs);
    }
    const result = await work();
    for (const key of keys) {
      const entry = current(key);
      if (!entry) continue;
      if (key === account || entry.count <= 1) failures.delete(key);
      else entry.count -= 1;
    }
    return result;
  };
}
