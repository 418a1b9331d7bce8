import { act, screen, waitFor, waitForElementToBeRemoved } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { answer, deferred, networkDown } from './gateway-stub.js';
import { AGENT, LIMITS, PROFILE, TOKEN, agentPageUp, findAgentFrame, renderSignedIn, renderWithAgent, sendMessage } from './app-fixture.jsx';

// Holds the boot cover's 600 ms timers for the test to fire, and lets every other timer run.
function holdCoverTimers() {
  const realSetTimeout = globalThis.setTimeout;
  const held = [];
  const spy = vi.spyOn(globalThis, 'setTimeout').mockImplementation((callback, delay, ...args) => {
    if (delay !== 600) return realSetTimeout(callback, delay, ...args);
    held.push(callback);
    return 0;
  });
  onTestFinished(() => spy.mockRestore());
  return { fire: (index) => act(() => held[index]()), count: () => held.length };
}

// Gateway answers reach React outside act: a put-up frame's effects (the cover reset among them)
// may still be queued when the test goes on. A short wait lets them run first.
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 20)));

// A route that answers with `failing` until the test heals it with another route.
function healsLater(failing) {
  let current = failing;
  const route = (init) => current(init);
  route.heal = (healthy) => {
    current = healthy;
  };
  return route;
}

// The first /app/runtime answers at once with the agent; later ones wait for the test.
function runtimeRoute() {
  const later = deferred();
  let calls = 0;
  const route = (init) => (++calls === 1 ? answer(200, { znt_url: AGENT })() : later(init));
  route.later = later;
  return route;
}

describe('start-up of a stored session', () => {
  it.each([
    ['a refused token on /me', { 'GET /me': answer(401, { error: 'unauthorized' }) }],
    ['a forbidden /me/limits', { 'GET /me/limits': answer(403, {}) }],
    ['a refusal whose body is too large to read', { 'GET /me': answer(401, 'x'.repeat(2 * 1024 * 1024)) }],
  ])('returns to sign-in on %s and forgets the token', async (_, routes) => {
    renderSignedIn(routes);
    expect(await screen.findByRole('button', { name: 'Войти' })).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(null);
  });

  describe('with a gateway that fails without refusing the session', () => {
    beforeEach(() => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'], shouldAdvanceTime: true });
    });

    it.each([
      ['a 500 on /me/limits', 'GET /me/limits', answer(500, {})],
      ['no answer at all on /me', 'GET /me', networkDown],
      ['an unreadable 200 on /me', 'GET /me', answer(200, '<html>It works!</html>')],
    ])('keeps the token on %s, says so, and opens the agent by itself once the gateway recovers', async (_, key, failing) => {
      const route = healsLater(failing);
      const gateway = renderWithAgent({ [key]: route });
      expect(await screen.findByRole('heading', { name: 'Шлюз работает с ошибками' })).toBeTruthy();
      expect(screen.getByRole('alert').textContent).toContain('каждые 3 секунды');
      expect(localStorage.getItem('zel_token')).toBe(TOKEN);

      // Each retry asks again; none signs the user out.
      await act(() => vi.advanceTimersByTimeAsync(3000));
      await waitFor(() => expect(gateway.callsTo(key)).toHaveLength(2));
      expect(screen.getByRole('heading', { name: 'Шлюз работает с ошибками' })).toBeTruthy();

      route.heal(answer(200, key === 'GET /me' ? PROFILE : LIMITS));
      await act(() => vi.advanceTimersByTimeAsync(3000));
      expect((await findAgentFrame()).getAttribute('src')).toBe(AGENT);
      expect(screen.queryByRole('heading', { name: 'Шлюз работает с ошибками' })).toBe(null);
      expect(localStorage.getItem('zel_token')).toBe(TOKEN);
      expect(gateway.callsTo('POST /app/bind-znt')).toHaveLength(1);
    });

    it('stops asking once the user signs out from the gateway trouble screen', async () => {
      const gateway = renderSignedIn({
        'GET /me': answer(502, {}),
        'POST /app/unbind-znt': answer(200, {}),
        'POST /auth/logout': answer(200, {}),
      });
      await screen.findByRole('heading', { name: 'Шлюз работает с ошибками' });
      await userEvent.click(screen.getByRole('button', { name: 'выйти' }));
      expect(await screen.findByRole('button', { name: 'Войти' })).toBeTruthy();
      expect(localStorage.getItem('zel_token')).toBe(null);
      const asked = gateway.callsTo('GET /me').length;
      await act(() => vi.advanceTimersByTimeAsync(9000));
      expect(gateway.callsTo('GET /me')).toHaveLength(asked);
    });

    it('asks for the runtime every 3 seconds on the setup screen and puts the agent up once it runs', async () => {
      const runtime = healsLater(answer(200, { znt_url: '' }));
      const gateway = renderWithAgent({ 'GET /app/runtime': runtime });
      expect(await screen.findByText(PROFILE.email, { exact: false })).toBeTruthy();
      expect(screen.getByText('ZNT ещё не запущен')).toBeTruthy();
      await act(() => vi.advanceTimersByTimeAsync(3000));
      await waitFor(() => expect(gateway.callsTo('GET /app/runtime')).toHaveLength(2));
      expect(screen.getByText('ZNT ещё не запущен')).toBeTruthy();

      runtime.heal(answer(200, { znt_url: AGENT }));
      await act(() => vi.advanceTimersByTimeAsync(3000));
      expect((await findAgentFrame()).getAttribute('src')).toBe(AGENT);
      await waitFor(() => expect(gateway.callsTo('POST /app/bind-znt')).toHaveLength(1));
      // With the agent up nothing more is asked.
      await act(() => vi.advanceTimersByTimeAsync(9000));
      expect(gateway.callsTo('GET /app/runtime')).toHaveLength(3);
      expect(gateway.callsTo('GET /me')).toHaveLength(1);
    });
  });

  it.each([
    ['a failing runtime', networkDown],
    ['an empty agent address', answer(200, { znt_url: '' })],
    ['a runtime without an agent address', answer(200, { znt_url: null })],
  ])('stays signed in on the setup screen with %s, and binds nothing', async (_, runtime) => {
    const gateway = renderSignedIn({ 'GET /app/runtime': runtime });
    expect(await screen.findByText(PROFILE.email, { exact: false })).toBeTruthy();
    expect(screen.getByText('ZNT ещё не запущен')).toBeTruthy();
    expect(screen.getByText('./start.sh').tagName).toBe('CODE');
    expect(screen.getByRole('button', { name: 'выйти' }).className).toBe('lp-link');
    expect(gateway.callsTo('POST /app/bind-znt')).toEqual([]);
    expect(localStorage.getItem('zel_token')).toBe(TOKEN);
    const [me, limits, runtimeCall] = gateway.calls;
    expect([me.path, limits.path, runtimeCall.path]).toEqual(['/me', '/me/limits', '/app/runtime']);
    expect(me.headers.get('Authorization')).toBe(`Bearer ${TOKEN}`);
    expect(runtimeCall.headers.has('Authorization')).toBe(false);
  });

  it('puts the agent up behind the boot cover and binds it', async () => {
    const gateway = renderWithAgent();
    const frame = await findAgentFrame();
    expect(frame.getAttribute('src')).toBe(AGENT);
    expect(frame.className).toBe('znt');
    expect(frame.hasAttribute('sandbox') || frame.hasAttribute('allow')).toBe(false);
    expect(screen.getByText('Загрузка агента…').className).toBe('boot-cover');
    await waitFor(() => expect(gateway.callsTo('POST /app/bind-znt')).toHaveLength(1));
    const [bind] = gateway.callsTo('POST /app/bind-znt');
    expect(JSON.parse(bind.body)).toEqual({ znt_token: 'znt_bind_desktop' });
    expect(bind.headers.get('Authorization')).toBe(`Bearer ${TOKEN}`);
  });

  it('keeps the runtime address when the binding fails', async () => {
    const gateway = renderWithAgent({ 'POST /app/bind-znt': answer(500, { message: 'down' }) });
    await waitFor(() => expect(gateway.callsTo('POST /app/bind-znt')).toHaveLength(1));
    expect((await findAgentFrame()).getAttribute('src')).toBe(AGENT);
    expect(localStorage.getItem('zel_token')).toBe(TOKEN);
  });

  it('lifts the boot cover 600 ms after the load, and brings it back for a new agent address', async () => {
    const bind = deferred();
    renderWithAgent({ 'POST /app/bind-znt': bind });
    const first = await findAgentFrame();
    const cover = screen.getByText('Загрузка агента…');
    agentPageUp(first);
    const loadedAt = Date.now();
    await waitForElementToBeRemoved(cover);
    expect(Date.now() - loadedAt).toBeGreaterThanOrEqual(550);

    const moved = 'http://127.0.0.1:3080/c/new';
    await waitFor(() => expect(bind.pending()).toBe(1));
    bind.answer(200, { runtime: { znt_url: moved } });
    await waitFor(() => expect(screen.getByTitle('Zelvora agent').getAttribute('src')).toBe(moved));
    expect(screen.getByTitle('Zelvora agent')).not.toBe(first);
    expect(await screen.findByText('Загрузка агента…')).toBeTruthy();
  });

  it('starts the next session after a sign-out as the first: new runtime, cover, fresh frame', async () => {
    const timers = holdCoverTimers();
    const runtime = runtimeRoute();
    renderWithAgent({
      'GET /app/runtime': runtime,
      'POST /app/unbind-znt': answer(200, {}),
      'POST /auth/logout': answer(200, {}),
      'POST /auth/login': answer(200, { token: 'tok-2' }),
    });
    const first = await findAgentFrame();
    await settle();
    agentPageUp(first);
    timers.fire(0);
    expect(screen.queryByText('Загрузка агента…')).toBe(null);
    // A navigation inside the frame shortly before the sign-out leaves a cover timer running.
    first.dispatchEvent(new Event('load'));

    sendMessage({ type: 'zelvora-account' });
    await userEvent.click(screen.getByRole('button', { name: 'Выйти' }));
    await userEvent.click(await screen.findByRole('button', { name: 'Войти' }));
    expect(await screen.findByText('ZNT ещё не запущен')).toBeTruthy();
    expect(screen.queryByTitle('Zelvora agent')).toBe(null);

    runtime.later.answer(200, { znt_url: AGENT });
    const second = await findAgentFrame();
    expect(second).not.toBe(first);
    expect(screen.getByText('Загрузка агента…')).toBeTruthy();
    await settle();
    timers.fire(1); // the old frame's timer, late
    expect(screen.getByText('Загрузка агента…')).toBeTruthy();

    agentPageUp(second);
    timers.fire(2);
    expect(screen.queryByText('Загрузка агента…')).toBe(null);
  });
});
