import { gatewayRequest } from '../src/gateway.js';
import { answer, stubGateway } from './gateway-stub.js';

describe('gateway request', () => {
  it.each([
    ['the gateway message first', 401, { message: 'Неверный пароль', error: 'unauthorized' }, 'Неверный пароль'],
    ['the error when the message is empty', 401, { message: '', error: 'unauthorized' }, 'unauthorized'],
    ['the status when neither is given', 401, {}, 'HTTP 401'],
    ['the status for a body that is no JSON', 502, '<html>Bad Gateway</html>', 'HTTP 502'],
    ['the status for an empty body', 500, '', 'HTTP 500'],
    ['the status for a JSON body that is no object', 503, 'null', 'HTTP 503'],
  ])('fails with %s', async (_, status, body, message) => {
    stubGateway({ 'GET /me': answer(status, body) });
    await expect(gatewayRequest('/me', 't')).rejects.toThrow(new Error(message));
  });

  it.each([
    [201, { token: 'abc' }, { token: 'abc' }],
    [202, '', {}],
  ])('gives the parsed body of a %i answer', async (status, body, result) => {
    stubGateway({ 'POST /auth/register': answer(status, body) });
    await expect(gatewayRequest('/auth/register', '', { method: 'POST' })).resolves.toEqual(result);
  });

  it('passes the engine network error on unchanged', async () => {
    const engineError = new TypeError('Failed to fetch');
    stubGateway({ 'GET /app/runtime': () => Promise.reject(engineError) });
    await expect(gatewayRequest('/app/runtime')).rejects.toBe(engineError);
  });

  it('sends JSON headers on every call and the bearer token only when there is one', async () => {
    const gateway = stubGateway({ 'GET /me': answer(200, {}), 'POST /auth/login': answer(200, {}) });
    await gatewayRequest('/me', 'tok');
    await gatewayRequest('/auth/login', '', { method: 'POST', body: '{}' });
    await gatewayRequest('/me', undefined, { headers: { 'content-type': 'text/plain', 'X-Extra': '1' } });

    const [withToken, withoutToken, withOwnHeaders] = gateway.calls;
    expect(withToken.headers.get('Content-Type')).toBe('application/json');
    expect(withToken.headers.get('Authorization')).toBe('Bearer tok');
    expect(withoutToken.headers.get('Content-Type')).toBe('application/json');
    expect(withoutToken.headers.has('Authorization')).toBe(false);
    expect(withoutToken.body).toBe('{}');
    expect(withOwnHeaders.headers.get('Content-Type')).toBe('text/plain');
    expect(withOwnHeaders.headers.get('X-Extra')).toBe('1');
  });
});
