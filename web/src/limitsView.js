const WINDOW_LABELS = { '5h': '5 часов', '7d': 'Неделя', '30d': '30 дней' };

export function windowLabel(id) {
  return WINDOW_LABELS[id] ?? id;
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
