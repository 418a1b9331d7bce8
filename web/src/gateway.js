import { GATEWAY_ORIGIN } from './config.js';

// A gateway that takes the connection but never answers would otherwise leave a sign-in busy
// and a sign-out unfinished for good; the limits poll's period is a fair bound for a local server.
export const ANSWER_TIMEOUT_MS = 15000;
// No real answer comes near this; an endless or huge body must not fill the page's memory.
export const MAX_ANSWER_BYTES = 1024 * 1024;
export const NO_ANSWER_TEXT = 'Gateway не отвечает';
export const UNREADABLE_ANSWER_TEXT = 'Gateway прислал ответ, который не удалось прочитать';

// A failed call. `status` is the gateway's HTTP status when it gave one, else 0.
export class GatewayError extends Error {
  constructor(message, status = 0) {
    super(message);
    this.name = 'GatewayError';
    this.status = status;
  }
}

// The one way the page talks to the gateway. Resolves with the answer's JSON object; rejects
// with the gateway's own message, or "HTTP <status>" when it gives none. A successful status
// whose body is no JSON object, or is too large to read, is a failed call too: taking it as
// an empty record would wipe what the page shows. A request that gets no answer at all
// rejects with the engine's own network error, or with NO_ANSWER_TEXT when the answer is not
// complete within ANSWER_TIMEOUT_MS.
export async function gatewayRequest(path, token, options = {}) {
  const headers = new Headers({ 'Content-Type': 'application/json' });
  if (token) headers.set('Authorization', `Bearer ${token}`);
  new Headers(options.headers).forEach((value, name) => headers.set(name, value));

  const { status, ok, text } = await fetchAnswer(GATEWAY_ORIGIN + path, { ...options, headers });
  const body = jsonObjectOf(text);
  if (!ok) throw new GatewayError(failureText(body ?? {}, status), status);
  if (!body) throw new GatewayError(UNREADABLE_ANSWER_TEXT, status);
  return body;
}

// True when the gateway itself said the session is no longer valid.
export function isSessionRefused(failure) {
  return failure?.status === 401 || failure?.status === 403;
}

// The whole answer, body included: a body cut off by the network is no answer, not an
// empty one. A body over MAX_ANSWER_BYTES gives the text null.
async function fetchAnswer(address, init) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), ANSWER_TIMEOUT_MS);
  try {
    const response = await fetch(address, { ...init, signal: controller.signal });
    return { status: response.status, ok: response.ok, text: await limitedText(response) };
  } catch (failure) {
    if (controller.signal.aborted) throw new Error(NO_ANSWER_TEXT);
    throw failure;
  } finally {
    clearTimeout(timer);
  }
}

async function limitedText(response) {
  if (Number(response.headers.get('Content-Length')) > MAX_ANSWER_BYTES) {
    response.body?.cancel().catch(() => {});
    return null;
  }
  if (!response.body) return '';
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let text = '';
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    size += value.byteLength;
    if (size > MAX_ANSWER_BYTES) {
      reader.cancel().catch(() => {});
      return null;
    }
    text += decoder.decode(value, { stream: true });
  }
}

// The body as a plain JSON object, or null for anything else (no JSON, an array, a bare value).
function jsonObjectOf(text) {
  if (text === null) return null;
  try {
    const parsed = JSON.parse(text);
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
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
