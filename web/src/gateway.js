import { GATEWAY_ORIGIN } from './config.js';

// A gateway that takes the connection but never answers would otherwise leave a sign-in busy
// and a sign-out unfinished for good; the limits poll's period is a fair bound for a local server.
export const ANSWER_TIMEOUT_MS = 15000;
export const NO_ANSWER_TEXT = 'Gateway не отвечает';

// The one way the page talks to the gateway. Resolves with the answer's JSON object;
// rejects with the gateway's own message, or "HTTP <status>" when it gives none. A request
// that gets no answer at all rejects with the engine's own network error, or with
// NO_ANSWER_TEXT when the answer is not complete within ANSWER_TIMEOUT_MS.
export async function gatewayRequest(path, token, options = {}) {
  const headers = new Headers({ 'Content-Type': 'application/json' });
  if (token) headers.set('Authorization', `Bearer ${token}`);
  new Headers(options.headers).forEach((value, name) => headers.set(name, value));

  const { status, ok, text } = await fetchAnswer(GATEWAY_ORIGIN + path, { ...options, headers });
  const body = jsonObjectOf(text);
  if (!ok) throw new Error(failureText(body, status));
  return body;
}

// The whole answer, body included: a body cut off by the network is no answer, not an
// empty one.
async function fetchAnswer(address, init) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ANSWER_TIMEOUT_MS);
  try {
    const response = await fetch(address, { ...init, signal: controller.signal });
    return { status: response.status, ok: response.ok, text: await response.text() };
  } catch (failure) {
    if (controller.signal.aborted) throw new Error(NO_ANSWER_TEXT);
    throw failure;
  } finally {
    clearTimeout(timer);
  }
}

function jsonObjectOf(text) {
  try {
    const parsed = JSON.parse(text);
    return parsed !== null && typeof parsed === 'object' ? parsed : {};
  } catch {
    return {};
  }
}

function failureText(body, status) {
  if (typeof body.message === 'string' && body.message) return body.message;
  if (typeof body.error === 'string' && body.error) return body.error;
  return `HTTP ${status}`;
}

export function postJson(path, token, body) {
  return gatewayRequest(path, token, {
    method: 'POST',
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
}
