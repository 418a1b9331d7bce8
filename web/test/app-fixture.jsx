// A signed-in page against a stubbed gateway, and messages as the agent frame sends them.
import { act, render, screen } from '@testing-library/react';
import AccountPanel from '../src/AccountPanel.jsx';
import App from '../src/App.jsx';
import { answer, stubGateway } from './gateway-stub.js';

export const TOKEN = 'tok-1';
export const AGENT = 'http://127.0.0.1:3080/';
export const AGENT_ORIGIN = 'http://127.0.0.1:3080';
export const PROFILE = { email: 'ann@zelvora.local', plan: 'Pro', period_end: '2026-12-31T12:00:00', is_admin: false };
export const LIMITS = {
  windows: [
    { id: '5h', left_pct: 62.4, resets_at: '2026-12-13T15:00:00' },
    { id: '7d', left_pct: 80, resets_at: '2026-12-20T00:00:00' },
  ],
  free_day: { active: false, available: true, expires_at: null, next_available_at: null },
};

export function renderSignedIn(routes = {}) {
  localStorage.setItem('zel_token', TOKEN);
  const gateway = stubGateway({
    'GET /me': answer(200, PROFILE),
    'GET /me/limits': answer(200, LIMITS),
    'GET /app/runtime': answer(200, { znt_url: '' }),
    ...routes,
  });
  render(<App />);
  return gateway;
}

export function renderWithAgent(routes = {}) {
  return renderSignedIn({
    'GET /app/runtime': answer(200, { znt_url: AGENT }),
    'POST /app/bind-znt': answer(200, {}),
    ...routes,
  });
}

export async function findAgentFrame() {
  return screen.findByTitle('Zelvora agent');
}

// A message from the page itself, or from `source` on the agent's origin unless told otherwise.
export function sendMessage(data, source = window, origin = source === window ? window.location.origin : AGENT_ORIGIN) {
  act(() => {
    window.dispatchEvent(new MessageEvent('message', { data, source, origin }));
  });
}

// The agent's page comes up in `frame`: the integration script's sign, then the load.
export function agentPageUp(frame) {
  sendMessage({ type: 'zelvora-agent-ready' }, frame.contentWindow);
  act(() => {
    frame.dispatchEvent(new Event('load'));
  });
}

export function panel() {
  return screen.queryByRole('dialog', { name: 'Аккаунт и лимиты' });
}

// The account panel alone, with handlers the test can inspect.
export function renderPanel(props = {}) {
  const handlers = { onClose: vi.fn(), onActivateFreeDay: vi.fn(), onSignOut: vi.fn() };
  const view = render(
    <AccountPanel
      position={{ left: 8, bottom: 86 }}
      token="tok-1"
      profile={PROFILE}
      limits={LIMITS}
      freeDayError=""
      {...handlers}
      {...props}
    />,
  );
  return { ...view, ...handlers };
}
