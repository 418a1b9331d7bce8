import { MAX_ANSWER_BYTES, UNREADABLE_ANSWER_TEXT, gatewayRequest } from '../src/gateway.js';
import { answer, bodyStops, stubGateway } from './gateway-stub.js';

const OVER_LIMIT = 'x'.repeat(MAX_ANSWER_BYTES + 1);
// A JSON object of exactly the largest size read.
const AT_LIMIT = { pad: 'x'.repeat(MAX_ANSWER_BYTES - '{"pad":""}'.length) };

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
    await expect(gatewayRequest('/me', 't')).rejects.toMatchObject({ message, status });
  });

  it('gives the parsed body of any 2xx answer', async () => {
    stubGateway({ 'POST /auth/register': answer(201, { token: 'abc' }) });
    await expect(gatewayRequest('/auth/register', '', { method: 'POST' })).resolves.toEqual({ token: 'abc' });
  });

  // What a body must be to be read, and how large it may be. A refused body fails the call: with
  // the gateway's status when it gave an error, as an unreadable answer when it claimed success.
  it.each([
    ['HTML with status 200', answer(200, '<!doctype html><p>It works!</p>'), UNREADABLE_ANSWER_TEXT, 200],
    ['an empty 200 body', answer(200, ''), UNREADABLE_ANSWER_TEXT, 200],
    ['cut-off JSON with status 200', answer(200, '{"windows":['), UNREADABLE_ANSWER_TEXT, 200],
    ['a JSON null with status 200', answer(200, 'null'), UNREADABLE_ANSWER_TEXT, 200],
    ['a JSON array with status 200', answer(200, '[{"email":"a@b"}]'), UNREADABLE_ANSWER_TEXT, 200],
    ['a JSON text with status 202', answer(202, '"ok"'), UNREADABLE_ANSWER_TEXT, 202],
    ['a 200 body one byte over the limit', answer(200, JSON.stringify({ pad: OVER_LIMIT })), UNREADABLE_ANSWER_TEXT, 200],
    ['8 MB of "[" with status 200', answer(200, '['.repeat(8 * MAX_ANSWER_BYTES)), UNREADABLE_ANSWER_TEXT, 200],
    // The body stalls after its first byte: only the declared length can end the call in time.
    ['a declared length over the limit, unread', bodyStops(200, '{', { headers: { 'Content-Length': String(50 * MAX_ANSWER_BYTES) } }), UNREADABLE_ANSWER_TEXT, 200],
    ['a 500 with a body over the limit', answer(500, JSON.stringify({ message: OVER_LIMIT })), 'HTTP 500', 500],
    ['a 401 with a body over the limit', answer(401, JSON.stringify({ error: OVER_LIMIT })), 'HTTP 401', 401],
    ['a body at the limit', answer(200, AT_LIMIT), null, null],
  ])('reads or refuses %s', async (_, route, message, status) => {
    stubGateway({ 'GET /me/limits': route });
    const call = gatewayRequest('/me/limits', 't');
    if (message === null) {
      await expect(call).resolves.toEqual(AT_LIMIT);
      return;
    }
    await expect(call).rejects.toMatchObject({ message, status });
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
