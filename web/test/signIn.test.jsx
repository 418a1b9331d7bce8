import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import App from '../src/App.jsx';
import { answer, deferred, networkDown, stubGateway } from './gateway-stub.js';

function fields(container) {
  return {
    email: container.querySelector('input[type=email]'),
    password: container.querySelector('input[type=password]'),
  };
}

describe('sign-in screen', () => {
  it('signs in with the prefilled demo account, busy meanwhile', async () => {
    const login = deferred();
    const gateway = stubGateway({
      'POST /auth/login': login,
      'GET /me': answer(200, { email: 'demo@zelvora.local' }),
      'GET /me/limits': answer(200, { windows: [], free_day: {} }),
      'GET /app/runtime': answer(200, {}),
    });
    const { container } = render(<App />);
    expect(screen.getByText('Локальный демо-аккаунт: demo@zelvora.local / test90817')).toBeTruthy();

    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));
    const busyButton = screen.getByRole('button', { name: 'Подождите…' });
    expect(busyButton.disabled).toBe(true);
    expect(fields(container).email.value).toBe('demo@zelvora.local');

    login.answer(200, { token: 'fresh-token' });
    expect(await screen.findByText('ZNT ещё не запущен')).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe('fresh-token');
    const [call] = gateway.callsTo('POST /auth/login');
    expect(JSON.parse(call.body)).toEqual({ email: 'demo@zelvora.local', password: 'test90817' });
    expect(call.headers.has('Authorization')).toBe(false);
  });

  it('shows a refused sign-in, keeps the fields, and the tabs keep fields and error', async () => {
    stubGateway({ 'POST /auth/login': answer(401, { message: 'Неверный пароль' }) });
    const { container } = render(<App />);
    const { password } = fields(container);
    await userEvent.clear(password);
    await userEvent.type(password, ' wrong pass ');
    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));

    expect((await screen.findByText('Неверный пароль')).className).toBe('error');
    expect(password.value).toBe(' wrong pass ');

    await userEvent.click(screen.getByRole('button', { name: 'Регистрация' }));
    expect(screen.getByText('Неверный пароль')).toBeTruthy();
    expect(fields(container).password.value).toBe(' wrong pass ');
    expect(fields(container).password.getAttribute('autocomplete')).toBe('new-password');
    expect(screen.getByRole('button', { name: 'Регистрация' }).className).toBe('tab active');
    expect(screen.getByRole('button', { name: 'Вход' }).className).toBe('tab');
    expect(screen.getByRole('button', { name: 'Создать аккаунт' })).toBeTruthy();
  });

  it('registers a new account with the fields as typed and signs it in', async () => {
    const gateway = stubGateway({
      'POST /auth/register': answer(201, { token: 'new-account' }),
      'GET /me': answer(200, { email: 'new@zelvora.local' }),
      'GET /me/limits': answer(200, { windows: [], free_day: {} }),
      'GET /app/runtime': answer(200, {}),
    });
    const { container } = render(<App />);
    await userEvent.click(screen.getByRole('button', { name: 'Регистрация' }));
    const { email, password } = fields(container);
    await userEvent.clear(email);
    await userEvent.type(email, 'new@zelvora.local');
    await userEvent.clear(password);
    await userEvent.type(password, ' secret ');
    await userEvent.type(password, '{Enter}');

    expect(await screen.findByText('new@zelvora.local', { exact: false })).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe('new-account');
    const [call] = gateway.callsTo('POST /auth/register');
    expect(JSON.parse(call.body)).toEqual({ email: 'new@zelvora.local', password: ' secret ' });
  });

  it.each([
    ['the engine network error', networkDown, 'Failed to fetch'],
    ['a success without a token as a failed sign-in', answer(200, {}), 'Ошибка входа'],
  ])('shows %s', async (_, route, text) => {
    stubGateway({ 'POST /auth/login': route });
    render(<App />);
    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));
    expect(await screen.findByText(text)).toBeTruthy();
    expect(localStorage.getItem('zel_token')).toBe(null);
    expect(screen.getByRole('button', { name: 'Войти' }).disabled).toBe(false);
  });

  it('clears the error when the next submission starts', async () => {
    const login = deferred();
    stubGateway({ 'POST /auth/login': login });
    render(<App />);
    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));
    login.answer(401, { error: 'unauthorized' });
    await screen.findByText('unauthorized');

    await userEvent.click(screen.getByRole('button', { name: 'Войти' }));
    expect(screen.queryByText('unauthorized')).toBe(null);
    login.answer(401, {});
    expect(await screen.findByText('HTTP 401')).toBeTruthy();
  });
});
