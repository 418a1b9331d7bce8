const format = new Intl.DateTimeFormat('ru-RU', {
  day: '2-digit',
  month: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
});

// Renders a gateway date-time in the machine's time zone. Anything but text (an object, a
// number) reads "—" as a missing date does; a text that is no date is shown as it came, so an
// unexpected value is still visible rather than "Invalid Date".
export function formatDate(value) {
  if (typeof value !== 'string' || value === '') return '—';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  return format.format(date);
}
