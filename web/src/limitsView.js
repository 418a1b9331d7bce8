const WINDOW_LABELS = { '5h': '5 часов', '7d': 'Неделя', '30d': '30 дней' };

// Shown where a window's share or name cannot be read, rather than "NaN%" or nothing.
export const UNKNOWN = '—';

export function windowLabel(id) {
  if (typeof id === 'number') return String(id);
  if (typeof id !== 'string') return UNKNOWN;
  return WINDOW_LABELS[id] ?? id;
}

// A window's share left as a finite number: numbers and numeric text count, anything else
// (null, NaN, words, a missing field) gives null, so it never reads as 0 % or 100 % left.
export function shareOf(leftPct) {
  if (typeof leftPct === 'string' && leftPct.trim() === '') return null;
  if (typeof leftPct !== 'number' && typeof leftPct !== 'string') return null;
  const share = Number(leftPct);
  return Number.isFinite(share) ? share : null;
}

export function toneFor(leftPct) {
  if (leftPct <= 15) return 'low';
  if (leftPct <= 40) return 'mid';
  return 'ok';
}

// Math.round takes halves upward: 12.5 reads "13%".
export function percentLabel(leftPct) {
  return `${Math.round(leftPct)}%`;
}

// A bar cannot be filled below empty or beyond full; the label keeps the gateway's figure.
export function barWidth(share) {
  return `${Math.min(100, Math.max(0, share))}%`;
}

// The entries of a limits record that are windows at all, each with a key that stays unique
// whatever ids the gateway repeats: the first keeps the id itself, a later one takes the next
// "#n" that no window holds yet (an id may itself look like "5h#1").
export function keyedWindows(windows) {
  if (!Array.isArray(windows)) return [];
  const taken = new Set();
  const nextSuffix = new Map();
  return windows
    .filter((usage) => usage !== null && typeof usage === 'object')
    .map((usage) => {
      const id = String(usage.id);
      let key = id;
      let suffix = nextSuffix.get(id) ?? 1;
      while (taken.has(key)) key = `${id}#${suffix++}`;
      nextSuffix.set(id, suffix);
      taken.add(key);
      return { key, usage };
    });
}
