import { fireEvent, screen, waitFor } from '@testing-library/react';
import { panelPositionFor } from '../src/panelPosition.js';
import { LIMITS, PROFILE, agentPageUp, findAgentFrame, panel, renderWithAgent, sendMessage } from './app-fixture.jsx';

const AGENT_ORIGIN = 'http://127.0.0.1:3080';

describe('toggle position', () => {
  it.each([
    ['no rectangle', null, null],
    ['a rectangle without coordinates', { width: 10, height: 10 }, null],
    ['coordinates that are no numbers', { x: '100', y: 500 }, null],
    ['a coordinate that is not finite', { x: Number.NaN, y: 500 }, null],
    ['a row mid-window', { x: 100.5, y: 500.4 }, { left: 101, bottom: 306 }],
    ['a row at x = 3.4', { x: 3.4, y: 500 }, { left: 8, bottom: 306 }],
    ['a row at the window bottom', { x: 20, y: 790 }, { left: 20, bottom: 56 }],
  ])('with %s', (_, rect, position) => {
    expect(panelPositionFor(rect, 800)).toEqual(position);
  });
});

async function openAgent() {
  const gateway = renderWithAgent();
  const frame = await findAgentFrame();
  await screen.findByText('Загрузка агента…');
  await waitFor(() => expect(gateway.callsTo('POST /app/bind-znt')).toHaveLength(1));
  return { gateway, frame, agentWindow: frame.contentWindow };
}

describe('messages from the agent frame', () => {
  it('places and flips the panel on toggles, and keeps the place for a toggle without a rectangle', async () => {
    const { agentWindow } = await openAgent();
    window.innerHeight = 800;
    sendMessage({ type: 'zelvora-account-toggle', rect: { x: 40, y: 700, width: 200, height: 32 } }, agentWindow);
    expect(panel().style.left).toBe('40px');
    expect(panel().style.bottom).toBe('106px');

    sendMessage({ type: 'zelvora-account-toggle', rect: null }, agentWindow);
    expect(panel()).toBe(null);
    sendMessage({ type: 'zelvora-account-toggle', rect: null }, agentWindow);
    expect(panel().style.left).toBe('40px');
    expect(panel().style.bottom).toBe('106px');
  });

  it('opens at the initial place and treats open and dismiss as idempotent', async () => {
    const { agentWindow } = await openAgent();
    sendMessage({ type: 'zelvora-account' }, agentWindow);
    sendMessage({ type: 'zelvora-account' }, agentWindow);
    expect(panel().style.left).toBe('8px');
    expect(panel().style.bottom).toBe('86px');
    sendMessage({ type: 'zelvora-dismiss' }, agentWindow);
    sendMessage({ type: 'zelvora-dismiss' }, agentWindow);
    expect(panel()).toBe(null);
  });

  it('takes the hot key toggle posted by the page to itself', async () => {
    await openAgent();
    sendMessage({ type: 'zelvora-account-toggle', rect: null }, window);
    expect(panel()).not.toBe(null);
  });

  it.each([
    ['a string', 'zelvora-account'],
    ['null', null],
    ['an array', ['zelvora-account']],
    ['another type', { type: 'zelvora-open' }],
  ])('ignores %s as data', async (_, data) => {
    const { agentWindow } = await openAgent();
    sendMessage(data, agentWindow);
    expect(panel()).toBe(null);
  });

  it('ignores windows other than the agent frame and the page itself', async () => {
    await openAgent();
    const stranger = document.createElement('iframe');
    document.body.append(stranger);
    sendMessage({ type: 'zelvora-account' }, stranger.contentWindow);
    sendMessage({ type: 'zelvora-account' }, null);
    expect(panel()).toBe(null);
    stranger.remove();
  });

  // The frame's window stays the same object whatever document it holds: only the agent's
  // origin may drive the panel, with each of the three messages.
  it.each([
    ['another site', 'http://127.0.0.1:8000'],
    ['the gateway', 'http://127.0.0.1:4000'],
    ['the agent host on another port', 'http://127.0.0.1:3081'],
    ['an opaque origin', 'null'],
  ])('takes nothing from the agent frame while it holds a page of %s', async (_, origin) => {
    const { agentWindow } = await openAgent();
    sendMessage({ type: 'zelvora-account' }, agentWindow, origin);
    sendMessage({ type: 'zelvora-account-toggle', rect: { x: 40, y: 300 }, keyboard: true }, agentWindow, origin);
    expect(panel()).toBe(null);

    sendMessage({ type: 'zelvora-account' }, agentWindow);
    sendMessage({ type: 'zelvora-dismiss' }, agentWindow, origin);
    sendMessage({ type: 'zelvora-account-toggle', rect: null }, agentWindow, origin);
    expect(panel().style.left).toBe('8px');
  });

  it('closes the panel on Escape and on any resize', async () => {
    const { agentWindow } = await openAgent();
    sendMessage({ type: 'zelvora-account' }, agentWindow);
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(panel()).not.toBe(null);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(panel()).toBe(null);

    sendMessage({ type: 'zelvora-account' }, agentWindow);
    fireEvent(window, new Event('resize'));
    expect(panel()).toBe(null);
  });

  it('closes the panel from its own close button', async () => {
    const { agentWindow } = await openAgent();
    sendMessage({ type: 'zelvora-account' }, agentWindow);
    fireEvent.click(screen.getByRole('button', { name: 'Закрыть' }));
    expect(panel()).toBe(null);
  });
});

describe('messages into the agent frame', () => {
  it('posts profile and limits, to the agent origin only, once its page says it is up and on every frame load', async () => {
    const { frame, agentWindow } = await openAgent();
    const post = vi.spyOn(agentWindow, 'postMessage').mockImplementation(() => {});
    const expected = [
      [{ type: 'zelvora-profile', email: PROFILE.email, restartedForReader: false }, AGENT_ORIGIN],
      [{ type: 'zelvora-limits', email: PROFILE.email, windows: LIMITS.windows }, AGENT_ORIGIN],
    ];
    // A long page says so well before its load.
    sendMessage({ type: 'zelvora-agent-ready' }, agentWindow);
    expect(post.mock.calls).toEqual(expected);
    frame.dispatchEvent(new Event('load'));
    frame.dispatchEvent(new Event('load'));
    expect(post.mock.calls).toEqual([...expected, ...expected, ...expected]);
  });

  it('tells the pages loaded in the frame after a restart for a reader that it was one, until one is up', async () => {
    window.history.replaceState(null, '', '#restarted-for-reader');
    const { frame, agentWindow } = await openAgent();
    const post = vi.spyOn(agentWindow, 'postMessage').mockImplementation(() => {});
    frame.dispatchEvent(new Event('load'));
    agentPageUp(frame);
    await waitFor(() => expect(document.querySelector('.boot-cover')).toBe(null));
    frame.dispatchEvent(new Event('load'));
    const restarted = post.mock.calls.filter(([message]) => message.type === 'zelvora-profile')
      .map(([message]) => message.restartedForReader);
    // Every message before the page is up says so (the load's and the page's own sign each bring
    // one); the load after it does not.
    expect(restarted.slice(0, -1)).toEqual(expect.arrayContaining([true, true]));
    expect(restarted.slice(0, -1).every(Boolean)).toBe(true);
    expect(restarted.at(-1)).toBe(false);
  });

  it('posts the panel state when it changes, and profile and limits when the limits change', async () => {
    const { gateway, agentWindow } = await openAgent();
    const post = vi.spyOn(agentWindow, 'postMessage').mockImplementation(() => {});
    sendMessage({ type: 'zelvora-account' }, agentWindow);
    // Opening refreshes the limits: a new record, so both account messages follow.
    await waitFor(() => expect(gateway.callsTo('GET /me/limits')).toHaveLength(2));
    await waitFor(() => expect(post.mock.calls.map(([message]) => message.type)).toEqual([
      'zelvora-account-state', 'zelvora-profile', 'zelvora-limits',
    ]));
    expect(post.mock.calls[0]).toEqual([{ type: 'zelvora-account-state', open: true }, AGENT_ORIGIN]);
  });
});
