// Test support: an in-process gateway on a free port with a temporary data directory and a
// clock the test moves by hand, and a small JSON client.
import { mkdtempSync, rmSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createGateway } from '../gateway/server.mjs';
import { resolveSettings } from '../lib/settings.mjs';

export const DEMO = { email: 'demo@zelvora.local', password: 'test90817' };
export const BIND = { znt_token: 'znt_bind_desktop' };
export const AGENT_KEY = 'k'.repeat(64);
export const HOUR = 3600 * 1000;
export const DAY = 24 * HOUR;

// Tests sign in wrongly and in parallel on purpose; only the limits' own tests tighten these.
export const GENEROUS_ATTEMPT_LIMITS = {
  STAND_SIGNIN_EMAIL_FAILURES: '1000', STAND_SIGNIN_SLOWDOWN_MS: '0',
};

export function tempDir() {
  return mkdtempSync(join(tmpdir(), 'zelvora-stand-test-'));
}

/** A JSON client like the shell page's: JSON headers, optional bearer token, body as given. */
export function client(baseUrl) {
  return async function call(path, { method = 'GET', token, body, headers = {} } = {}) {
    const answer = await fetch(`${baseUrl}${path}`, {
      method,
      headers: {
        'Content-Type': 'application/json',
        ...(token ? { Authorization: `Bearer ${token}` } : {}),
        ...headers,
      },
      body: typeof body === 'string' || body === undefined ? body : JSON.stringify(body),
    });
    const text = await answer.text();
    let json = {};
    try {
      json = JSON.parse(text);
    } catch {}
    return { status: answer.status, body: json, text, headers: answer.headers };
  };
}

/** A raw request, for paths, headers and bodies that fetch would clean up or refuse. */
export function raw(url, path, { method = 'GET', body, headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(`${url}${path}`, { method, headers, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text: Buffer.concat(chunks).toString() }));
    });
    req.path = path;
    req.on('error', reject);
    req.end(body);
  });
}

/**
 * Starts a gateway; `stop()` closes it, `restart()` opens a new one on the same data directory,
 * `remove()` also deletes the directory. `now` is the clock the gateway reads.
 */
export async function startGateway({ env = {}, agentOrigin = () => 'http://127.0.0.1:9' } = {}) {
  const dataDir = tempDir();
  const clock = { now: Date.parse('2026-03-02T09:00:00Z') };
  const settings = resolveSettings({
    env: { STAND_DATA_DIR: dataDir, STAND_AGENT_KEY: AGENT_KEY, STAND_DIST_DIR: join(dataDir, 'dist'),
      STAND_LOGO_FILE: join(dataDir, 'logo.png'), ...GENEROUS_ATTEMPT_LIMITS, ...env },
  });
  const state = { clock, settings, dataDir };
  async function open() {
    state.gateway = await createGateway(settings, { clock: () => clock.now, agentOrigin });
    const port = await state.gateway.listen(0);
    state.url = `http://127.0.0.1:${port}`;
    state.call = client(state.url);
  }
  state.stop = () => state.gateway.close();
  state.restart = async () => {
    await state.stop();
    await open();
  };
  state.remove = async () => {
    await state.stop();
    rmSync(dataDir, { recursive: true, force: true });
  };
  state.login = async (credentials = DEMO) => {
    const answer = await state.call('/auth/login', { method: 'POST', body: credentials });
    if (answer.status !== 200) throw new Error(`login failed: ${answer.status} ${answer.text}`);
    return answer.body.token;
  };
  await open();
  return state;
}
