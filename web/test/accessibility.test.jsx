// What assistive technology and the keyboard get from the shell page: names, announcements,
// and where the focus goes when the page changes under it.
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import App from '../src/App.jsx';
import { AGENT, LIMITS, PROFILE, agentPageUp, findAgentFrame, panel, renderWithAgent, sendMessage } from './app-fixture.jsx';
import { answer, stubGateway } from './gateway-stub.js';

describe('sign-in card', () => {
  it('names the inputs by their labels, tells the current mode and announces a refusal', async () => {
    stubGateway({ 'POST /auth/login': answer(401, { message: 'Неверный e-mail или пароль' }) });
    render(<App />);
    expect(screen.getByRole('textbox', { name: 'Email' }).value).toBe('demo@zelvora.local');
    expect(screen.getByLabelText('Пароль').getAttribute('type')).toBe('password');
    expect(screen.getByRole('img', { name: 'Zelvora' }).className).toBe('logo');

    const pressed = () => screen.getAllByRole('button', { pressed: true }).map((button) => button.textContent);
    expect(pressed()).toEqual(['Вход']);
    await userEvent.click(screen.getByRole('button', { name: 'Регистрация' }));
    expect(pressed()).toEqual(['Регистрация']);
    await userEvent.click(screen.getByRole('button', { name: 'Вход' }));

    expect(screen.queryByRole('alert')).toBe(null);
    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Неверный e-mail или пароль');
    // Queries by role and name walk the whole card each time: slow on a busy machine.
  }, 20_000);
});

describe('agent frame', () => {
  it('announces the boot cover as a status', async () => {
    renderWithAgent();
    await findAgentFrame();
    const status = screen.getByRole('status');
    expect(status.textContent).toContain('Загрузка агента…');
    expect(status.className).toBe('boot-cover');
  });

  it('gives the focus to the boot cover after a sign-in, then to a note that the agent is ready', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    stubGateway({
      'POST /auth/login': answer(200, { token: 'fresh' }),
      'GET /me': answer(200, PROFILE),
      'GET /me/limits': answer(200, LIMITS),
      'GET /app/runtime': answer(200, { znt_url: AGENT }),
      'POST /app/bind-znt': answer(200, {}),
    });
    render(<App />);
    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));
    const frame = await findAgentFrame();
    const cover = screen.getByRole('status', { name: 'Загрузка агента…' });
    expect(document.activeElement).toBe(cover);
    const asked = vi.spyOn(frame.contentWindow, 'postMessage');
    agentPageUp(frame);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    // The note says where the first Tab goes, to sighted users too; the frame comes right after
    // it, and the page in the frame is told to give that Tab's focus to its first field.
    const note = screen.getByRole('status', { name: 'Агент готов. Tab — поле сообщения.' });
    expect(document.activeElement).toBe(note);
    expect(note.textContent).toBe('Агент готов. Tab — поле сообщения.');
    expect(note.compareDocumentPosition(frame) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(asked).toHaveBeenCalledWith({ type: 'zelvora-focus-page', restartedForReader: false }, 'http://127.0.0.1:3080');
    // Once the focus has gone on, the note only fades: taken out, it would change the objects
    // around the frame under a screen reader.
    act(() => frame.focus());
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(screen.getByRole('status', { name: 'Агент готов. Tab — поле сообщения.' })).toBe(note);
    vi.useRealTimers();
  });

  it('leaves the focus where the user put it while the agent came up', async () => {
    renderWithAgent();
    const frame = await findAgentFrame();
    const cover = screen.getByRole('status', { name: 'Загрузка агента…' });
    act(() => frame.focus());
    agentPageUp(frame);
    await waitFor(() => expect(cover.isConnected).toBe(false));
    expect(document.activeElement).toBe(frame);
    expect(screen.queryByRole('status')).toBe(null);
  });
});

describe('account panel and the keyboard', () => {
  // The row in the agent frame holds the focus: the page sees the frame element focused.
  async function agentWithFocus() {
    renderWithAgent();
    const frame = await findAgentFrame();
    act(() => frame.focus());
    expect(document.activeElement).toBe(frame);
    return { frame, agentWindow: frame.contentWindow };
  }

  const keyboardToggle = { type: 'zelvora-account-toggle', rect: { x: 10, y: 700, width: 240, height: 32 }, keyboard: true };
  const mouseToggle = { ...keyboardToggle, keyboard: false };

  it('moves the focus into the panel opened from the keyboard, not into one opened by a click', async () => {
    const { frame, agentWindow } = await agentWithFocus();
    sendMessage(mouseToggle, agentWindow);
    expect(panel()).not.toBe(null);
    expect(document.activeElement).toBe(frame);
    sendMessage({ type: 'zelvora-dismiss' }, agentWindow);
    expect(document.activeElement).toBe(frame);

    sendMessage(keyboardToggle, agentWindow);
    expect(document.activeElement).toBe(panel());
  });

  it.each([
    ['Escape', () => userEvent.keyboard('{Escape}')],
    ['the close button, by Enter', async () => {
      await userEvent.tab();
      await userEvent.tab();
      expect(document.activeElement.getAttribute('aria-label')).toBe('Закрыть');
      await userEvent.keyboard('{Enter}');
    }],
    ['the hot key pressed in the page', () => sendMessage({ type: 'zelvora-account-toggle', rect: null, keyboard: true }, window)],
    ['a resize of the window', () => act(() => window.dispatchEvent(new Event('resize')))],
  ])('gives the focus back to the agent frame when closed by %s', async (_, close) => {
    const { frame, agentWindow } = await agentWithFocus();
    sendMessage(keyboardToggle, agentWindow);
    expect(document.activeElement).toBe(panel());
    await close();
    expect(panel()).toBe(null);
    expect(document.activeElement).toBe(frame);
  });

  it('keeps Tab and Shift+Tab going round inside the open panel', async () => {
    const user = userEvent.setup();
    const { agentWindow } = await agentWithFocus();
    sendMessage(keyboardToggle, agentWindow);
    const controls = [...panel().querySelectorAll('button, a')].map((element) => element.textContent);
    expect(controls).toEqual(['×', 'Включить', 'Сайт', 'Выйти']);
    const focused = () => document.activeElement.getAttribute('aria-label') || document.activeElement.textContent;
    const lines = [
      'ann@zelvora.local, Тариф Pro · до 31.12, 12:00',
      'Закрыть',
      expect.stringMatching(/^5 часов: \d+%, сброс: /),
      expect.stringMatching(/^Неделя: /),
      expect.stringMatching(/^Free day: /),
      'Включить',
      'Сайт',
      'Выйти',
    ];

    await user.keyboard('{Shift>}{Tab}{/Shift}');
    expect(focused()).toBe('Выйти');
    const forward = [];
    for (let press = 0; press < lines.length + 1; press += 1) {
      await user.keyboard('{Tab}');
      forward.push(focused());
    }
    expect(forward).toEqual([...lines, lines[0]]);
    await user.keyboard('{Shift>}{Tab}{/Shift}');
    expect(focused()).toBe('Выйти');
  });

  it('goes through the panel line by line with the arrows, and says what it shows on opening', async () => {
    const user = userEvent.setup();
    const { agentWindow } = await agentWithFocus();
    sendMessage(keyboardToggle, agentWindow);
    const dialog = panel();
    const description = dialog.getAttribute('aria-describedby').split(' ')
      .map((id) => document.getElementById(id))
      .map((part) => part.getAttribute('aria-label') || [...part.querySelectorAll('[aria-label]')].map((line) => line.getAttribute('aria-label')).join(' ') || part.textContent)
      .join(' ');
    expect(description).toMatch(/^ann@zelvora\.local, Тариф Pro .* Лимиты · остаток 5 часов: \d+%, сброс: .* Free day: /);
    const seen = [];
    for (let press = 0; press < 5; press += 1) {
      await user.keyboard('{ArrowDown}');
      seen.push(document.activeElement.getAttribute('aria-label') || document.activeElement.textContent);
    }
    expect(seen[0]).toMatch(/^ann@zelvora\.local/);
    expect(seen[2]).toMatch(/^5 часов: /);
    expect(seen[4]).toMatch(/^Free day: /);
    await user.keyboard('{ArrowUp}');
    expect(document.activeElement.getAttribute('aria-label')).toMatch(/^Неделя: /);
  });
});
