// The agent frame comes back: a frame whose agent page does not come up is replaced by a new
// one behind the boot cover until the agent's page is up in it.
import { act, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { answer } from './gateway-stub.js';
import { AGENT, AGENT_ORIGIN, agentPageUp, findAgentFrame, renderWithAgent, sendMessage } from './app-fixture.jsx';

const READY = { type: 'zelvora-agent-ready' };
const advance = (ms) => act(() => vi.advanceTimersByTimeAsync(ms));
const load = (frame) => act(() => frame.dispatchEvent(new Event('load')));
const cover = () => document.querySelector('.boot-cover');

function strangerWindow() {
  const stranger = document.createElement('iframe');
  document.body.append(stranger);
  onTestFinished(() => stranger.remove());
  return stranger.contentWindow;
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'], shouldAdvanceTime: true });
});

describe('agent frame that does not come up', () => {
  it.each([
    ['loads without the agent page’s sign (an error body)', (frame) => load(frame), 3000],
    ['never loads', () => {}, 15000],
    ['signs but never finishes loading', (frame) => sendMessage(READY, frame.contentWindow), 15000],
    [
      'is signed from another origin',
      (frame) => {
        sendMessage(READY, frame.contentWindow, 'http://127.0.0.1:8000');
        load(frame);
      },
      3000,
    ],
    [
      'is signed by another window',
      (frame) => {
        sendMessage(READY, strangerWindow(), AGENT_ORIGIN);
        load(frame);
      },
      3000,
    ],
  ])('is replaced behind the cover when it %s, until the agent page is up', async (_, fault, wait) => {
    renderWithAgent();
    const first = await findAgentFrame();
    fault(first);
    await advance(wait);
    const second = await findAgentFrame();
    expect(second).not.toBe(first);
    expect(second.getAttribute('src')).toBe(AGENT);
    expect(cover().textContent).toContain('Агент не отвечает, пробуем снова');

    // The next try fails too: a third frame, the cover still up.
    load(second);
    await advance(3000);
    const third = await findAgentFrame();
    expect(third).not.toBe(second);
    expect(cover()).not.toBe(null);

    agentPageUp(third);
    await advance(600);
    expect(cover()).toBe(null);
    expect(await findAgentFrame()).toBe(third);
  });

  it('keeps a frame that is up, whatever its later loads bring', async () => {
    renderWithAgent();
    const frame = await findAgentFrame();
    agentPageUp(frame);
    await advance(600);
    load(frame); // a navigation inside the frame, to a page without the sign
    await advance(15000);
    expect(await findAgentFrame()).toBe(frame);
    expect(cover()).toBe(null);
  });

  it('offers the sign-out on the cover while it tries again', async () => {
    renderWithAgent({ 'POST /app/unbind-znt': answer(200, {}), 'POST /auth/logout': answer(200, {}) });
    load(await findAgentFrame());
    await advance(3000);
    await userEvent.click(screen.getByRole('button', { name: 'выйти' }));
    expect(screen.getByRole('button', { name: 'Войти' })).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(null);
  });
});
