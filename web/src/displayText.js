// The text form of a gateway field shown on the page. React cannot render an object, and the
// whole page would go blank over one odd field, so anything but text and numbers shows the
// fallback.
export function textOf(value, fallback = '') {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return fallback;
}
