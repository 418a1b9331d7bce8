#!/usr/bin/env node
// Starts the local stand: the gateway and the demo agent page, or one of them with --only.
// Prints one line "stand ready: ..." once every server started here answers its health check,
// and ends both on SIGTERM or SIGINT.
import { randomBytes } from 'node:crypto';
import { parseArgs } from 'node:util';
import { createAgent } from './agent/server.mjs';
import { createGateway } from './gateway/server.mjs';
import { isHealthy } from './lib/health.mjs';
import { HOST, resolveSettings } from './lib/settings.mjs';

const USAGE = `usage: node stand/main.mjs [--gateway-port N] [--agent-port N] [--data-dir DIR] [--only gateway|agent]

Environment: STAND_GATEWAY_PORT, STAND_AGENT_PORT, STAND_DATA_DIR, ZELVORA_DEMO_EMAIL,
ZELVORA_DEMO_PASSWORD, ZELVORA_ZNT_BIND_TOKEN, STAND_SESSION_TTL_HOURS, STAND_DIST_DIR,
STAND_LOGO_FILE, STAND_AGENT_KEY (required with --only: both servers must share it),
STAND_SIGNIN_EMAIL_FAILURES (default 5), STAND_SIGNIN_LOCK_SECONDS (300),
STAND_SIGNIN_SLOWDOWN_MS (250): refused sign-ins and registrations allowed per e-mail before a
pause, its length, and the delay added for each earlier failure of the e-mail or the client,
STAND_EXIT_WITH_STDIN=1 (end when standard input closes).`;

function fail(message) {
  console.error(`stand: ${message}`);
  process.exit(1);
}

let args;
try {
  args = parseArgs({
    options: {
      'gateway-port': { type: 'string' },
      'agent-port': { type: 'string' },
      'data-dir': { type: 'string' },
      only: { type: 'string' },
      help: { type: 'boolean', short: 'h' },
    },
  }).values;
} catch (error) {
  fail(`${error.message}\n${USAGE}`);
}
if (args.help) {
  console.log(USAGE);
  process.exit(0);
}
if (args.only && !['gateway', 'agent'].includes(args.only)) fail(`--only takes "gateway" or "agent"\n${USAGE}`);

let settings;
try {
  settings = resolveSettings({
    options: { gatewayPort: args['gateway-port'], agentPort: args['agent-port'], dataDir: args['data-dir'] },
  });
} catch (error) {
  fail(error.message);
}
if (!settings.agentKey) {
  if (args.only) fail('STAND_AGENT_KEY must be set with --only, the same for both servers');
  settings.agentKey = randomBytes(32).toString('hex');
}

const wanted = args.only ? [args.only] : ['gateway', 'agent'];
const ports = { gateway: settings.gatewayPort, agent: settings.agentPort };
const origin = (name) => `http://${HOST}:${ports[name]}`;
const running = [];

async function startServer(name) {
  const server = name === 'gateway'
    ? await createGateway(settings, { agentOrigin: () => origin('agent') })
    : createAgent(settings, { gatewayOrigin: () => origin('gateway') });
  try {
    ports[name] = await server.listen(ports[name]);
  } catch (error) {
    await server.close();
    throw new Error(`cannot listen on ${HOST}:${ports[name]} for the ${name}: ${error.code || error.message}`);
  }
  running.push(server);
}

let stopping = false;
async function stop(code) {
  if (stopping) process.exit(code);
  stopping = true;
  await Promise.allSettled(running.map((server) => server.close()));
  process.exit(code);
}
process.on('SIGTERM', () => stop(0));
process.on('SIGINT', () => stop(0));
// A test harness holds our standard input open; when it dies, however it dies, we go too.
if (process.env.STAND_EXIT_WITH_STDIN === '1') {
  process.stdin.on('end', () => stop(0));
  process.stdin.on('error', () => stop(0));
  process.stdin.resume();
}

try {
  for (const name of wanted) await startServer(name);
  for (const name of wanted) {
    if (!(await isHealthy(origin(name), 5000))) throw new Error(`the ${name} does not answer its health check`);
  }
} catch (error) {
  console.error(`stand: ${error.message}`);
  await stop(1);
}
const parts = wanted.map((name) => `${name} ${origin(name)}`);
if (wanted.includes('gateway')) parts.push(`data ${settings.dataDir}`);
console.log(`stand ready: ${parts.join(' ')}`);
