// Stand settings: defaults shared with the shell page's build come from config/stand.json,
// the environment and the command line may override them.
import { readFileSync } from 'node:fs';
import { homedir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const STAND_DIR = resolve(fileURLToPath(new URL('..', import.meta.url)));
export const REPO_DIR = resolve(STAND_DIR, '..');
export const HOST = '127.0.0.1';

const BIND_TOKEN_FORM = /^[a-z_]{16}$/;

export function readSharedConfig(file = join(REPO_DIR, 'config', 'stand.json')) {
  return JSON.parse(readFileSync(file, 'utf8'));
}

function portFrom(text, fallback) {
  if (text === undefined || text === '') return fallback;
  const port = Number(text);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    throw new Error(`invalid port: ${text}`);
  }
  return port;
}

/** A whole number >= 0 from the environment, or the default when unset. */
function countFrom(env, name, fallback) {
  const text = env[name];
  if (text === undefined || text === '') return fallback;
  const value = Number(text);
  if (!Number.isInteger(value) || value < 0) throw new Error(`invalid ${name}: ${text}`);
  return value;
}

function defaultDataDir(env) {
  const base = env.XDG_DATA_HOME || join(env.HOME || homedir(), '.local', 'share');
  return join(base, 'zelvora-stand');
}

/** Options given on the command line win over the environment, which wins over the shared file. */
export function resolveSettings({ env = process.env, options = {}, shared = readSharedConfig() } = {}) {
  const gatewayPort = portFrom(options.gatewayPort ?? env.STAND_GATEWAY_PORT,
    Number(new URL(shared.gatewayOrigin).port));
  const agentPort = portFrom(options.agentPort ?? env.STAND_AGENT_PORT,
    Number(new URL(shared.agentOrigin).port));
  const bindToken = env.ZELVORA_ZNT_BIND_TOKEN || shared.zntBindToken;
  if (!BIND_TOKEN_FORM.test(bindToken)) {
    throw new Error('the agent-binding token must be 16 lower-case letters or underscores');
  }
  const sessionHours = Number(env.STAND_SESSION_TTL_HOURS || 720);
  if (!(sessionHours > 0)) throw new Error(`invalid STAND_SESSION_TTL_HOURS: ${env.STAND_SESSION_TTL_HOURS}`);
  const count = (name, fallback) => countFrom(env, name, fallback);
  return {
    gatewayPort,
    agentPort,
    dataDir: resolve(options.dataDir ?? (env.STAND_DATA_DIR || defaultDataDir(env))),
    demoEmail: env.ZELVORA_DEMO_EMAIL || shared.demoEmail,
    demoPassword: env.ZELVORA_DEMO_PASSWORD || shared.demoPassword,
    bindToken,
    // Shared secret between the two servers for the agent's own calls to the gateway;
    // the binding token above is public (the shell page carries it), so it cannot serve.
    agentKey: env.STAND_AGENT_KEY || '',
    sessionTtlMs: sessionHours * 3600 * 1000,
    distDir: resolve(env.STAND_DIST_DIR || join(REPO_DIR, 'dist')),
    logoFile: resolve(env.STAND_LOGO_FILE || join(REPO_DIR, 'icons', '128x128.png')),
    // The shell page's own origin, fixed in its build, and the host name of the program's
    // embedded copy: the only other page and name the servers deal with.
    shellOrigin: shared.gatewayOrigin,
    appHttpHost: shared.appHttpHost,
    // Sign-in and registration: refused failures per e-mail before a pause of signInLockMs, and
    // the delay added to an attempt for every earlier failure of its e-mail or of its client.
    signInEmailFailures: count('STAND_SIGNIN_EMAIL_FAILURES', 5),
    signInLockMs: count('STAND_SIGNIN_LOCK_SECONDS', 300) * 1000,
    signInSlowdownMs: count('STAND_SIGNIN_SLOWDOWN_MS', 250),
  };
}
