import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { answer, deferred } from './gateway-stub.js';
import { LIMITS, PROFILE, panel, renderSignedIn, sendMessage } from './app-fixture.jsx';

const POLL_MS = 15000;

// Lets every answer already released run its course: a macrotask comes after all pending
// promise work.
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 0)));
const lowFiveHours = { ...LIMITS, windows: [{ id: '5h', left_pct: 10, resets_at: null }] };

// Answers the first /me/limits with LIMITS and leaves the later ones to the test.
function limitsRoute(later) {
  let calls = 0;
  const route = (init) => (++calls === 1 ? answer(200, LIMITS)() : later(init));
  route.calls = () => calls;
  return route;
}

describe('limits poll', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
  });

  it.each([
    ['a gateway error', 503, { message: 'busy' }],
    ['an unreadable 200 answer', 200, '<html>It works!</html>'],
    ['a 200 answer that is no record', 200, '[[[['],
    ['a record of the wrong shape', 200, { windows: 5 }],
    ['a window whose share is no number', 200, { ...LIMITS, windows: [{ id: '5h', left_pct: 'n/a', resets_at: null }] }],
  ])('replaces the limits every 15 seconds and keeps them when a tick gets %s', async (_, status, body) => {
    const later = deferred();
    renderSignedIn({ 'GET /me/limits': limitsRoute(later) });
    await screen.findByText(PROFILE.email, { exact: false });
    sendMessage({ type: 'zelvora-account' });
    later.answer(200, LIMITS); // the refresh on opening
    expect(await screen.findByText('62%')).toBeTruthy();

    act(() => vi.advanceTimersByTime(POLL_MS));
    later.answer(200, lowFiveHours);
    expect(await screen.findByText('10%')).toBeTruthy();

    act(() => vi.advanceTimersByTime(POLL_MS));
    later.answer(status, body);
    await waitFor(() => expect(later.pending()).toBe(0));
    await settle();
    expect(screen.getByText('10%')).toBeTruthy();
    expect(panel().querySelector('.free-day p').textContent).toBe('раз в 7 дней снимает 5-часовое окно');
    expect(panel()).not.toBe(null);
    expect(localStorage.getItem('zel_token')).not.toBe(null);
  });

  it('asks nothing while the page is hidden, and asks once at once when it is shown again', async () => {
    let state = 'visible';
    const visibility = vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => state);
    const turn = (next) => act(() => {
      state = next;
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const limits = limitsRoute(answer(200, lowFiveHours));
    renderSignedIn({ 'GET /me/limits': limits });
    await screen.findByText(PROFILE.email, { exact: false });
    expect(limits.calls()).toBe(1);

    turn('hidden');
    act(() => vi.advanceTimersByTime(10 * POLL_MS));
    expect(limits.calls()).toBe(1);

    turn('visible');
    expect(limits.calls()).toBe(2);
    // Then at the usual pace, counted from the showing.
    act(() => vi.advanceTimersByTime(POLL_MS - 1));
    expect(limits.calls()).toBe(2);
    act(() => vi.advanceTimersByTime(1));
    expect(limits.calls()).toBe(3);
    visibility.mockRestore();
  });

  it('drops an answer that arrives after sign-out, and stops with the session', async () => {
    const later = deferred();
    const limits = limitsRoute(later);
    renderSignedIn({
      'GET /me/limits': limits,
      'POST /app/unbind-znt': answer(200, {}),
      'POST /auth/logout': answer(200, {}),
      'POST /auth/login': answer(200, { token: 'tok-2' }),
    });
    await screen.findByText(PROFILE.email, { exact: false });
    act(() => vi.advanceTimersByTime(POLL_MS));
    expect(later.pending()).toBe(1);

    await userEvent.click(screen.getByRole('button', { name: 'выйти' }));
    await screen.findByRole('button', { name: 'Войти' });
    act(() => vi.advanceTimersByTime(3 * POLL_MS));
    expect(limits.calls()).toBe(2);

    // A new session whose limits have not come yet: only the stale answer could fill the panel.
    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));
    await screen.findByText('ZNT ещё не запущен');
    expect(limits.calls()).toBe(3);
    sendMessage({ type: 'zelvora-account' });
    expect(later.pending()).toBe(3);
    later.answer(200, lowFiveHours);
    await settle();
    expect(screen.getByText('Загрузка…')).toBeTruthy();
    expect(screen.queryByText('10%')).toBe(null);
  });
});
