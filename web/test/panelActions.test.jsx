import { screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { answer, deferred, networkDown } from './gateway-stub.js';
import { LIMITS, PROFILE, TOKEN, panel, renderSignedIn, sendMessage } from './app-fixture.jsx';

const USED = { active: true, available: false, expires_at: '2026-12-14T09:30:00', next_available_at: null };
const AFTER_ACTIVATION = { windows: [{ id: '5h', left_pct: 100, resets_at: null }], free_day: USED };

// Opens the panel once the start-up has answered; a deferred /me/limits gets its start-up
// answer here.
async function openPanel(routes) {
  const gateway = renderSignedIn(routes);
  const limits = routes['GET /me/limits'];
  if (limits?.pending) await waitFor(() => limits.answer(200, LIMITS));
  await screen.findByText(PROFILE.email, { exact: false });
  sendMessage({ type: 'zelvora-account' });
  return gateway;
}

describe('free-day activation', () => {
  it('shows the new free day at once and then the fresh limits', async () => {
    const limits = deferred();
    const gateway = await openPanel({
      'GET /me/limits': limits,
      'POST /me/free-day': answer(200, { free_day: USED }),
    });
    limits.answer(200, LIMITS); // refresh on opening
    await userEvent.click(await screen.findByRole('button', { name: 'Включить' }));

    expect((await screen.findByRole('button', { name: 'Активен' })).disabled).toBe(true);
    expect(screen.getByText('62%')).toBeTruthy();
    limits.answer(200, AFTER_ACTIVATION);
    expect(await screen.findByText('100%')).toBeTruthy();
    const [activation] = gateway.callsTo('POST /me/free-day');
    expect([activation.body, activation.headers.get('Authorization')]).toEqual([undefined, `Bearer ${TOKEN}`]);
  });

  it.each([
    ['the gateway message', (route) => route.answer(409, { message: 'Free day уже использован' }), 'Free day уже использован'],
    ['the status without a message', (route) => route.answer(500, 'oops'), 'HTTP 500'],
    ['the engine network error', (route) => route.fail(new TypeError('Failed to fetch')), 'Failed to fetch'],
  ])('shows %s when it fails, keeps the limits, and clears it at the next try', async (_, fail, text) => {
    const activation = deferred();
    await openPanel({ 'POST /me/free-day': activation });
    await userEvent.click(await screen.findByRole('button', { name: 'Включить' }));
    fail(activation);
    expect((await screen.findByText(text)).className).toBe('error');
    expect(screen.getByText('62%')).toBeTruthy();

    sendMessage({ type: 'zelvora-dismiss' });
    sendMessage({ type: 'zelvora-account' });
    expect(screen.getByText(text)).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Включить' }));
    expect(screen.queryByText(text)).toBe(null);
    fail(activation);
    await screen.findByText(text);
  });
});

describe('refresh on opening', () => {
  it('asks for the limits each time the panel opens and ignores a failure', async () => {
    const limits = deferred();
    const gateway = await openPanel({ 'GET /me/limits': limits });
    limits.answer(200, { ...LIMITS, windows: [{ id: '7d', left_pct: 33, resets_at: null }] });
    expect(await screen.findByText('33%')).toBeTruthy();

    sendMessage({ type: 'zelvora-dismiss' });
    sendMessage({ type: 'zelvora-account' });
    expect(gateway.callsTo('GET /me/limits')).toHaveLength(3);
    limits.answer(500, {});
    await waitFor(() => expect(limits.pending()).toBe(0));
    expect(screen.getByText('33%')).toBeTruthy();
  });

  it('keeps an answer that comes after the panel closed', async () => {
    const limits = deferred();
    await openPanel({ 'GET /me/limits': limits });
    sendMessage({ type: 'zelvora-dismiss' });
    limits.answer(200, { ...LIMITS, windows: [{ id: '7d', left_pct: 33, resets_at: null }] });
    await waitFor(() => expect(limits.pending()).toBe(0));

    // Opened again, the panel shows the kept answer while its own refresh is under way.
    sendMessage({ type: 'zelvora-account' });
    expect(await screen.findByText('33%')).toBeTruthy();
    expect(limits.pending()).toBe(1);
  });

  it('drops the answer after a sign-out, and asks nothing more when a sign-in finds the panel open', async () => {
    const limits = deferred();
    const gateway = await openPanel({
      'GET /me/limits': limits,
      'POST /app/unbind-znt': answer(200, {}),
      'POST /auth/logout': answer(200, {}),
      'POST /auth/login': answer(200, { token: 'tok-2' }),
    });
    await userEvent.click(screen.getByRole('button', { name: 'Выйти' }));
    await screen.findByRole('button', { name: 'Войти' });
    limits.answer(200, { ...LIMITS, windows: [{ id: '7d', left_pct: 33, resets_at: null }] });

    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));
    await waitFor(() => expect(limits.pending()).toBe(1));
    expect(panel()).not.toBe(null);
    expect(screen.getByText('Загрузка…')).toBeTruthy();
    const asked = gateway.callsTo('GET /me/limits').map((call) => call.headers.get('Authorization'));
    expect(asked).toEqual([`Bearer ${TOKEN}`, `Bearer ${TOKEN}`, 'Bearer tok-2']);
    limits.answer(200, LIMITS);
    expect(await screen.findByText('62%')).toBeTruthy();
  });
});

describe('sign-out', () => {
  it('forgets the token at once, then unbinds and logs out with the token it held', async () => {
    const unbind = deferred();
    const logout = deferred();
    const gateway = await openPanel({ 'POST /app/unbind-znt': unbind, 'POST /auth/logout': logout });
    await userEvent.click(screen.getByRole('button', { name: 'Выйти' }));
    // Neither call has answered: the session is already gone from this machine.
    expect(screen.getByRole('button', { name: 'Войти' })).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(null);
    await waitFor(() => expect(unbind.pending()).toBe(1));
    expect(gateway.callsTo('POST /auth/logout')).toEqual([]);

    unbind.answer(200, {});
    await waitFor(() => expect(logout.pending()).toBe(1));
    logout.answer(200, {});
    const [unbindCall] = gateway.callsTo('POST /app/unbind-znt');
    expect([unbindCall.body, unbindCall.headers.get('Authorization')]).toEqual([
      JSON.stringify({ znt_token: 'znt_bind_desktop' }),
      `Bearer ${TOKEN}`,
    ]);
    const [logoutCall] = gateway.callsTo('POST /auth/logout');
    expect([logoutCall.body, logoutCall.headers.get('Authorization')]).toEqual([undefined, `Bearer ${TOKEN}`]);
  });

  it('completes with the gateway down', async () => {
    await openPanel({ 'POST /app/unbind-znt': networkDown, 'POST /auth/logout': networkDown });
    expect(panel()).not.toBe(null);
    await userEvent.click(screen.getByRole('button', { name: 'Выйти' }));
    expect(await screen.findByRole('button', { name: 'Войти' })).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(null);
    expect(screen.getByText('аккаунт, лимиты и агент в одном окне')).toBeTruthy();
  });
});
