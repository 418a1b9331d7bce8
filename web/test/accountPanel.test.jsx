import { screen, within } from '@testing-library/react';
import { formatDate } from '../src/formatDate.js';
import { LIMITS, PROFILE, renderPanel } from './app-fixture.jsx';

const window5h = (leftPct) => ({ windows: [{ id: '5h', left_pct: leftPct, resets_at: null }], free_day: LIMITS.free_day });

describe('account panel', () => {
  it.each([
    [15, 'low', '15%'],
    [15.4, 'mid', '15%'],
    [40, 'mid', '40%'],
    [40.2, 'ok', '40%'],
    [12.5, 'low', '13%'],
  ])('shows %f %% left in the tone %s as %s, the bar unrounded', (leftPct, tone, label) => {
    const { container } = renderPanel({ limits: window5h(leftPct) });
    expect(within(container.querySelector('.limit-head')).getByText(label).tagName).toBe('STRONG');
    const fill = container.querySelector('.bar-fill');
    expect(fill.className).toBe(`bar-fill ${tone}`);
    expect(fill.style.width).toBe(`${leftPct}%`);
  });

  it('labels windows by the table, any other id as it is, in the order received', () => {
    const windows = ['12h', '30d', '7d', '5h'].map((id) => ({ id, left_pct: 50, resets_at: '2026-12-20T10:00:00' }));
    const { container } = renderPanel({ limits: { ...LIMITS, windows } });
    const labels = [...container.querySelectorAll('.limit-head span')].map((span) => span.textContent);
    expect(labels).toEqual(['12h', '30 дней', 'Неделя', '5 часов']);
    expect(container.querySelector('.limit-reset').textContent).toBe(`сброс: ${formatDate('2026-12-20T10:00:00')}`);
  });

  it('shows only the free-day block between caption and foot when there are no windows', () => {
    const { container } = renderPanel({ limits: { ...LIMITS, windows: [] } });
    const classes = [...container.querySelector('.limits-panel').children].map((child) => child.className);
    expect(classes).toEqual(['lp-head', 'lp-caption', 'free-day', 'lp-foot']);
  });

  it('shows placeholders before the profile and the limits arrive', () => {
    const { container } = renderPanel({ profile: null, limits: null });
    expect(container.querySelector('.lp-avatar').textContent).toBe('?');
    expect(container.querySelector('.lp-who strong').textContent).toBe('…');
    expect(container.querySelector('.lp-who span').textContent).toBe('Тариф … · до —');
    expect(container.querySelector('.lp-empty').textContent).toBe('Загрузка…');
  });

  it('shows who is signed in', () => {
    const { container } = renderPanel();
    expect(container.querySelector('.lp-avatar').textContent).toBe('A');
    expect(container.querySelector('.lp-who span').textContent).toBe(`Тариф Pro · до ${formatDate(PROFILE.period_end)}`);
    expect(screen.getByRole('link', { name: 'Сайт' }).getAttribute('href')).toBe('http://127.0.0.1:4000/');
  });

  it.each([
    ['absent', undefined, false],
    ['false', false, false],
    ['true', true, true],
  ])('offers the admin link only to administrators (is_admin %s)', (_, isAdmin, shown) => {
    renderPanel({ token: 'a b/c#d&e', profile: { ...PROFILE, is_admin: isAdmin } });
    const link = screen.queryByRole('link', { name: 'Админка' });
    expect(Boolean(link)).toBe(shown);
    if (!link) return;
    expect(link.getAttribute('href')).toBe('http://127.0.0.1:4000/admin#token=a%20b%2Fc%23d%26e');
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noreferrer');
  });

  it.each([
    ['active', { active: true, available: false, expires_at: '2026-12-14T09:30:00' },
      `активен до ${formatDate('2026-12-14T09:30:00')}`, 'Активен', true],
    ['available', { active: false, available: true }, 'раз в 7 дней снимает 5-часовое окно', 'Включить', false],
    ['used up', { active: false, available: false, next_available_at: '2026-12-19T08:00:00' },
      `доступен ${formatDate('2026-12-19T08:00:00')}`, 'Включить', true],
  ])('shows a free day that is %s', (_, freeDay, state, buttonText, disabled) => {
    const { container, onActivateFreeDay } = renderPanel({ limits: { ...LIMITS, free_day: freeDay } });
    expect(container.querySelector('.free-day p').textContent).toBe(state);
    const button = within(container.querySelector('.free-day')).getByRole('button');
    expect([button.textContent, button.disabled]).toEqual([buttonText, disabled]);
    button.click();
    expect(onActivateFreeDay).toHaveBeenCalledTimes(disabled ? 0 : 1);
  });
});
