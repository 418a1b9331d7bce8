// The account panel fed hostile or oversized records: text stays text, every window gets a
// row, and a share that is no number reads "—" with an empty bar instead of "NaN%".
import { keyedWindows } from '../src/limitsView.js';
import { LIMITS, PROFILE, renderPanel } from './app-fixture.jsx';

function rowsOf(container) {
  return [...container.querySelectorAll('.limit-row')].map((row) => {
    const fill = row.querySelector('.bar-fill');
    return [row.querySelector('.limit-head span').textContent, row.querySelector('strong').textContent, fill.className, fill.style.width];
  });
}

// left_pct as sent, then the label, the figure, the fill's classes and its width.
const SHARES = [
  [62.4, '62%', 'bar-fill ok', '62.4%'],
  ['42', '42%', 'bar-fill ok', '42%'],
  [' 7 ', '7%', 'bar-fill low', '7%'],
  [-5, '-5%', 'bar-fill low', '0%'],
  [120, '120%', 'bar-fill ok', '100%'],
  ['n/a', '—', 'bar-fill', '0px'],
  ['', '—', 'bar-fill', '0px'],
  [NaN, '—', 'bar-fill', '0px'],
  [null, '—', 'bar-fill', '0px'],
  [undefined, '—', 'bar-fill', '0px'],
  [true, '—', 'bar-fill', '0px'],
  [[50], '—', 'bar-fill', '0px'],
];

describe('account panel with hostile limits', () => {
  let consoleErrors;
  beforeEach(() => {
    consoleErrors = vi.spyOn(console, 'error').mockImplementation(() => {});
  });
  afterEach(() => {
    // React reports repeated keys and bad children here: neither may happen.
    expect(consoleErrors.mock.calls).toEqual([]);
    consoleErrors.mockRestore();
  });

  // Ten thousand of them are left to the browser test: jsdom takes seconds for that many rows.
  it('gives every window with an odd share or a repeated id a row of its own', () => {
    const windows = [...SHARES, ...SHARES].map(([leftPct]) => ({ id: '5h', left_pct: leftPct, resets_at: null }));
    const { container } = renderPanel({ limits: { ...LIMITS, windows } });
    const expected = SHARES.map(([, figure, fill, width]) => ['5 часов', figure, fill, width]);
    expect(rowsOf(container)).toEqual([...expected, ...expected]);
  });

  it.each([
    [['5h', '5h', '5h#1']],
    [['5h#1', '5h', '5h']],
    [['a', 'a#2', 'a', 'a', 'a#1', 'a#1']],
  ])('keys the windows %j apart, whatever ids they repeat', (ids) => {
    const windows = ids.map((id) => ({ id, left_pct: 50, resets_at: null }));
    const keys = keyedWindows(windows).map(({ key }) => key);
    expect(new Set(keys).size).toBe(ids.length);
    const { container } = renderPanel({ limits: { ...LIMITS, windows } });
    expect(container.querySelectorAll('.limit-row')).toHaveLength(ids.length);
  });

  it.each([
    ['no array', 'windows'],
    ['an object', { 0: { id: '5h', left_pct: 3 } }],
    ['null', null],
  ])('shows no rows for windows that are %s', (_, windows) => {
    const { container } = renderPanel({ limits: { ...LIMITS, windows } });
    expect(container.querySelectorAll('.limit-row')).toHaveLength(0);
    expect(container.querySelector('.free-day')).not.toBe(null);
  });

  it('skips entries that are no windows and names windows whose id is no text', () => {
    const windows = [null, 'junk', 7, { id: 30, left_pct: 10 }, { id: { x: 1 }, left_pct: 20 }, { left_pct: 30 }];
    const { container } = renderPanel({ limits: { ...LIMITS, windows } });
    expect(rowsOf(container).map(([label, figure]) => [label, figure])).toEqual([['30', '10%'], ['—', '20%'], ['—', '30%']]);
  });

  it.each([
    ['10,000 characters', `${'a'.repeat(9990)}@zelvora.x`],
    ['markup', '<img src=x onerror="window.pwned=1"><b>bold</b>@evil'],
  ])('shows an e-mail of %s as text', (_, email) => {
    const { container } = renderPanel({ profile: { ...PROFILE, email } });
    const head = container.querySelector('.lp-head');
    expect(head.querySelector('.lp-who strong').textContent).toBe(email);
    expect(head.querySelector('.lp-avatar').textContent).toBe(email[0].toUpperCase());
    expect(head.querySelectorAll('img, b')).toHaveLength(0);
    expect(window.pwned).toBe(undefined);
  });
});
