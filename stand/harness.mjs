// Starts the stand for tests as two child processes (gateway and agent), so that tests can
// stop and restart the agent alone. Port 0 picks a free port. Children die with the test:
// killed at its exit, and ending by themselves when their standard input (a pipe from the
// test process) closes, should the test process be killed outright.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const MAIN = fileURLToPath(new URL('./main.mjs', import.meta.url));
const HOST = '127.0.0.1';
const READY_TIMEOUT_MS = 30_000;
const alive = new Set();

process.on('exit', () => {
  for (const child of alive) child.kill('SIGKILL');
});

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, HOST, () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Spawns `main.mjs --only ROLE` and resolves with the child once it prints its ready line. */
function spawnServer(role, args, env) {
  const child = spawn(process.execPath, [MAIN, '--only', role, ...args], {
    env: { ...env, STAND_EXIT_WITH_STDIN: '1' },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  alive.add(child);
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => {
    alive.delete(child);
    resolve({ code, signal });
  }));
  child.exited = exited;
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`stand ${role} not ready in ${READY_TIMEOUT_MS} ms:\n${output}`));
    }, READY_TIMEOUT_MS);
    const onData = (chunk) => {
      output += chunk;
      if (/^stand ready: /m.test(output)) {
        clearTimeout(timer);
        resolve(child);
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (chunk) => {
      output += chunk;
      if (process.env.STAND_VERBOSE) process.stderr.write(chunk);
    });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`stand ${role} exited (${code ?? signal}) before it was ready:\n${output}`));
    });
  });
}

async function end(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
  await child.exited;
  clearTimeout(timer);
}

/**
 * Starts gateway and agent. Resolves with { gatewayUrl, agentUrl, dataDir, stopAgent(),
 * startAgent(), stop() }. Without `dataDir` a temporary one is made and removed on stop.
 * `env` adds environment variables for both servers (for example ZELVORA_DEMO_PASSWORD).
 */
export async function startStand({ gatewayPort = 4000, agentPort = 3080, dataDir, env = {} } = {}) {
  const gateway = gatewayPort || (await freePort());
  const agent = agentPort || (await freePort());
  const ownDir = !dataDir;
  const dir = dataDir || mkdtempSync(join(tmpdir(), 'zelvora-stand-'));
  const childEnv = { ...process.env, ...env, STAND_AGENT_KEY: randomBytes(32).toString('hex') };
  const args = ['--gateway-port', String(gateway), '--agent-port', String(agent), '--data-dir', dir];

  let gatewayChild = null;
  let agentChild = null;
  const stop = async () => {
    await Promise.all([end(agentChild), end(gatewayChild)]);
    if (ownDir) rmSync(dir, { recursive: true, force: true });
  };
  try {
    gatewayChild = await spawnServer('gateway', args, childEnv);
    agentChild = await spawnServer('agent', args, childEnv);
  } catch (error) {
    await stop();
    throw error;
  }
  return {
    gatewayUrl: `http://${HOST}:${gateway}`,
    agentUrl: `http://${HOST}:${agent}`,
    dataDir: dir,
    pids: () => [gatewayChild, agentChild].filter((c) => c && c.exitCode === null).map((c) => c.pid),
    async stopAgent() {
      await end(agentChild);
    },
    async startAgent() {
      if (agentChild && agentChild.exitCode === null && agentChild.signalCode === null) return;
      agentChild = await spawnServer('agent', args, childEnv);
    },
    stop,
  };
}
