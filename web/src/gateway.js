import { GATEWAY_ORIGIN } from './config.js';

// The one way the page talks to the gateway. Resolves with the answer's JSON object;
// rejects with the gateway's own message, or "HTTP <status>" when it gives none. A request
// that gets no answer at all rejects with the engine's own network error.
export async function gatewayRequest(path, token, options = {}) {
  const headers = new Headers({ 'Content-Type': 'application/json' });
  if (token) headers.set('Authorization', `Bearer ${token}`);
  new Headers(options.headers).forEach((value, name) => headers.set(name, value));

  const response = await fetch(GATEWAY_ORIGIN + path, { ...options, headers });
  const body = await readJsonObject(response);
  if (!response.ok) throw new Error(failureText(body, response.status));
  return body;
}

async function readJsonObject(response) {
  try {
    const parsed = JSON.parse(await response.text());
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
