import { TOKEN_KEY, ZNT_BIND_TOKEN } from './config.js';
import { postJson } from './gateway.js';

export function readStoredToken() {
  return localStorage.getItem(TOKEN_KEY) ?? '';
}

export function storeToken(token) {
  localStorage.setItem(TOKEN_KEY, token);
}

export function forgetStoredToken() {
  localStorage.removeItem(TOKEN_KEY);
}

export function bindAgent(token) {
  return postJson('/app/bind-znt', token, { znt_token: ZNT_BIND_TOKEN });
}

// Tells the gateway the session ends, one step after the other. Both steps are best effort:
// signing out must complete on the page even with the gateway gone.
export async function endSessionAtGateway(token) {
  await postJson('/app/unbind-znt', token, { znt_token: ZNT_BIND_TOKEN }).catch(() => {});
  await postJson('/auth/logout', token).catch(() => {});
}
