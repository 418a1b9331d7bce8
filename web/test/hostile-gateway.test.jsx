// A gateway that answers oddly or not at all: the page keeps its outcomes and never blanks.
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import App from '../src/App.jsx';
import { ANSWER_TIMEOUT_MS, NO_ANSWER_TEXT, gatewayRequest } from '../src/gateway.js';
import { answer, bodyStops, neverAnswers, stubGateway } from './gateway-stub.js';
import { LIMITS, PROFILE, TOKEN, panel, renderSignedIn, sendMessage } from './app-fixture.jsx';

const FIVE_MB = 5 * 1024 * 1024;

describe('gateway request against an odd gateway', () => {
  it('fails on a body the network cut off, rather than taking it as empty', async () => {
    stubGateway({ 'GET /me/limits': bodyStops(200, '{"windows":[', { breaks: true }) });
    await expect(gatewayRequest('/me/limits', TOKEN)).rejects.toThrow('network error');
  });

  describe('that never completes its answer', () => {
    beforeEach(() => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'], shouldAdvanceTime: true });
    });

    it.each([
      ['no answer at all', neverAnswers],
      ['a body that stops', bodyStops(200, '{"email":')],
    ])('gives up with its own text after the timeout: %s', async (_, route) => {
      stubGateway({ 'GET /me': route });
      const call = gatewayRequest('/me', TOKEN);
      const outcome = expect(call).rejects.toThrow(new Error(NO_ANSWER_TEXT));
      await vi.advanceTimersByTimeAsync(ANSWER_TIMEOUT_MS);
      await outcome;
    });
  });
});

describe('start-up against an odd gateway', () => {
  it.each([
    ['HTML', '<html><body>It works!</body></html>'],
    ['an empty body', ''],
    ['5 MB that are no JSON', 'x'.repeat(FIVE_MB)],
    ['5 MB of JSON', JSON.stringify({ pad: 'x'.repeat(FIVE_MB) })],
  ])('keeps the session and says the gateway fails when every 200 answer is %s', async (_, body) => {
    const odd = answer(200, body);
    renderSignedIn({ 'GET /me': odd, 'GET /me/limits': odd, 'GET /app/runtime': odd });
    expect(await screen.findByRole('heading', { name: 'Шлюз работает с ошибками' })).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(TOKEN);
  });

  // Each field of the wrong type, the rest of both answers as the stand sends them.
  it.each([
    ['/me', { ...PROFILE, email: { html: '<b>' } }],
    ['/me', { ...PROFILE, plan: ['Pro'] }],
    ['/me', { ...PROFILE, is_admin: 'yes' }],
    ['/me/limits', { ...LIMITS, windows: 5 }],
    ['/me/limits', { ...LIMITS, windows: [null] }],
    ['/me/limits', { ...LIMITS, windows: [{ id: '5h', left_pct: '42', resets_at: null }] }],
    ['/me/limits', { ...LIMITS, windows: [{ id: '5h', left_pct: null, resets_at: null }] }],
    ['/me/limits', { ...LIMITS, windows: [{ id: 5, left_pct: 42, resets_at: null }] }],
    ['/me/limits', { ...LIMITS, free_day: 'yes' }],
    ['/me/limits', { windows: [] }],
    ['/me/limits', { ...LIMITS, free_day: { ...LIMITS.free_day, available: 'true' } }],
  ])('takes a %s answer of the wrong shape as a failure: %j', async (path, body) => {
    renderSignedIn({ [`GET ${path}`]: answer(200, body) });
    expect(await screen.findByRole('heading', { name: 'Шлюз работает с ошибками' })).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(TOKEN);
  });

  it('reads dates that are no text as "—" in the panel', async () => {
    renderSignedIn({
      'GET /me': answer(200, { ...PROFILE, period_end: { at: 'soon' } }),
      'GET /me/limits': answer(200, { ...LIMITS, windows: [{ id: '5h', left_pct: 50, resets_at: 1765000000000 }] }),
    });
    sendMessage({ type: 'zelvora-account' });
    await waitFor(() => expect(panel().querySelector('.limit-reset')).not.toBe(null));
    expect(panel().querySelector('.lp-who span').textContent).toBe('Тариф Pro · до —');
    expect(panel().querySelector('.limit-reset').textContent).toBe('сброс: —');
  });
});

describe('a gateway that never answers', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'], shouldAdvanceTime: true });
  });

  const timeOut = () => act(() => vi.advanceTimersByTimeAsync(ANSWER_TIMEOUT_MS));

  it('shows the setup screen while starting, then says the gateway fails and keeps the session', async () => {
    renderSignedIn({ 'GET /me': neverAnswers, 'GET /me/limits': neverAnswers, 'GET /app/runtime': neverAnswers });
    expect(await screen.findByText('ZNT ещё не запущен')).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(TOKEN);
    await timeOut();
    expect(await screen.findByRole('heading', { name: 'Шлюз работает с ошибками' })).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(TOKEN);
  });

  it('ends a sign-in that waits with an error, and the button works again', async () => {
    stubGateway({ 'POST /auth/login': neverAnswers });
    render(<App />);
    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));
    expect(screen.getByRole('button', { name: 'Подождите…' }).disabled).toBe(true);
    await timeOut();
    expect(await screen.findByText(NO_ANSWER_TEXT)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Войти' }).disabled).toBe(false);
  });

  it('still completes a sign-out', async () => {
    renderSignedIn({ 'POST /app/unbind-znt': neverAnswers, 'POST /auth/logout': neverAnswers });
    await screen.findByText(PROFILE.email, { exact: false });
    await userEvent.click(screen.getByRole('button', { name: 'выйти' }));
    await timeOut();
    await timeOut();
    expect(await screen.findByRole('button', { name: 'Войти' })).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(null);
  });
});
