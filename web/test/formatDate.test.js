import { formatDate } from '../src/formatDate.js';

describe('date formatter', () => {
  it.each([
    ['null', null, '—'],
    ['an absent value', undefined, '—'],
    ['an empty text', '', '—'],
    ['a text that is no date', 'скоро', 'скоро'],
    ['an object', { at: '2026-03-05T07:09:41' }, '—'],
    ['a number', 1765000000000, '—'],
    ['an array', ['2026-03-05T07:09:41'], '—'],
    ['a boolean', true, '—'],
    // No zone in the text: read in the machine's zone, as the formatter renders it.
    ['a date-time', '2026-03-05T07:09:41', '05.03, 07:09'],
  ])('renders %s', (_, value, text) => {
    expect(formatDate(value)).toBe(text);
  });
});
