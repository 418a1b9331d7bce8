// The stand as real processes: the harness, the agent server, main.mjs and start.sh.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as delay } from 'node:timers/promises';
import { createServer } from 'node:net';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { freePort, startStand } from '../harness.mjs';
import { BIND, DEMO, client, tempDir } from './support.mjs';

const MAIN = fileURLToPath(new URL('../main.mjs', import.meta.url));
const START = fileURLToPath(new URL('../../start.sh', import.meta.url));
const FAKE_CLIENT = fileURLToPath(new URL('./fixtures/fake-client.mjs', import.meta.url));

const isRunning = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};
async function waitFor(condition) {
  while (!condition()) await delay(20);
}
const answers = (url) => fetch(`${url}/health`).then((r) => r.ok, () => false);

/** Spawns a command and collects its output; `ready` resolves at the stand's ready line. */
function run(command, args, env = {}) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const ready = new Promise((resolve) => {
    const onData = (chunk) => {
      output += chunk;
      if (/^stand ready/m.test(output)) resolve();
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', onData);
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal, output })));
  return { child, ready, exited, output: () => output };
}

describe('a running stand', () => {
  let stand;
  let gateway;
  let agent;
  before(async () => {
    stand = await startStand({ gatewayPort: 0, agentPort: 0 });
    gateway = client(stand.gatewayUrl);
    agent = client(stand.agentUrl);
  });
  after(() => stand.stop());

  test('the runtime follows the agent being stopped and started again', async () => {
    const runtime = async () => (await gateway('/app/runtime')).body.znt_url;
    assert.equal(await runtime(), `${stand.agentUrl}/`);
    await stand.stopAgent();
    assert.equal(await runtime(), null);
    await stand.startAgent();
    assert.equal(await runtime(), `${stand.agentUrl}/`);
  });

  test('each chat message uses up the bound account limits through the gateway', async () => {
    const unbound = await agent('/api/chat', { method: 'POST', body: { text: 'привет' } });
    assert.equal(unbound.status, 409);
    assert.match(unbound.body.message, /не привязан/);

    const token = (await gateway('/auth/login', { method: 'POST', body: DEMO })).body.token;
    await gateway('/app/bind-znt', { method: 'POST', token, body: BIND });
    const chat = await agent('/api/chat', { method: 'POST', body: { text: 'привет' } });
    assert.equal(chat.status, 200);
    assert.match(chat.body.reply, /привет/);
    const limits = (await gateway('/me/limits', { token })).body;
    assert.equal(limits.windows.find((w) => w.id === '5h').left_pct, 96);
    assert.equal((await agent('/api/account')).body.email, DEMO.email);

    for (const body of [{ text: '   ' }, {}, { text: 'x'.repeat(4001) }, 'nonsense']) {
      assert.equal((await agent('/api/chat', { method: 'POST', body })).status, 400, JSON.stringify(body));
    }
  });

  test('the chat says so when the gateway is down', async () => {
    const gatewayDown = await startStand({ gatewayPort: 0, agentPort: 0 });
    try {
      // Only the gateway of this second stand is stopped: its pids are [gateway, agent].
      process.kill(gatewayDown.pids()[0], 'SIGTERM');
      const agentOnly = client(gatewayDown.agentUrl);
      let answer;
      do answer = await agentOnly('/api/chat', { method: 'POST', body: { text: 'hi' } });
      while (answer.status === 409);
      assert.equal(answer.status, 502);
      assert.ok(answer.body.message);
    } finally {
      await gatewayDown.stop();
    }
  });

  test('the page report keeps the latest facts the page posted', async () => {
    const fresh = await startStand({ gatewayPort: 0, agentPort: 0 });
    try {
      const report = client(fresh.agentUrl);
      assert.equal((await report('/__report')).status, 404);
      await report('/__report', { method: 'POST', body: { title: 'one' } });
      await report('/__report', { method: 'POST', body: { title: 'two' } });
      assert.equal((await report('/__report', { method: 'POST', body: 'garbage' })).status, 400);
      const latest = (await report('/__report')).body;
      assert.deepEqual([latest.count, latest.facts], [2, { title: 'two' }]);
    } finally {
      await fresh.stop();
    }
  });

  test('the agent page carries what the integration relies on', async () => {
    const page = (await agent('/')).text;
    assert.match(page, /<title>[^<]*DeepSeek[^<]*<\/title>/);
    for (const slot of ['sidebar', 'sidebar.brand.mark', 'sidebar.brand.name', 'conversation.hero.brand.mark',
      'sidebar.footer.action']) {
      assert.ok(page.includes(`data-slot="${slot}"`), slot);
    }
    assert.match(page, /<link rel="icon"[^>]*href="\/favicon.svg"/);
    assert.match(page, />Войти</);
    assert.match(page, />Preview</);
    for (const asset of ['/app.js', '/app.css', '/report.js', '/favicon.svg']) {
      assert.equal((await agent(asset)).status, 200, asset);
    }
  });
});

test('stopping the stand leaves no process and frees both ports', async () => {
  const stand = await startStand({ gatewayPort: 0, agentPort: 0 });
  const pids = stand.pids();
  assert.equal(pids.length, 2);
  await stand.stop();
  assert.deepEqual(pids.filter(isRunning), []);
  assert.equal(await answers(stand.gatewayUrl), false);
  assert.equal(await answers(stand.agentUrl), false);
});

test('the servers end by themselves when the process holding the harness is killed', async () => {
  const holder = run(process.execPath, [fileURLToPath(new URL('./fixtures/stand-holder.mjs', import.meta.url))]);
  await waitFor(() => /^\d+ \d+$/m.test(holder.output()));
  const pids = holder.output().trim().split(' ').map(Number);
  holder.child.kill('SIGKILL');
  await holder.exited;
  await waitFor(() => !pids.some(isRunning));
});

describe('main.mjs', () => {
  let dataDir;
  before(() => { dataDir = tempDir(); });
  after(() => rmSync(dataDir, { recursive: true, force: true }));

  test('starts both servers, prints its ready line, and ends both on SIGINT', async () => {
    const [g, a] = [await freePort(), await freePort()];
    const stand = run(process.execPath, [MAIN, '--gateway-port', g, '--agent-port', a, '--data-dir', dataDir]);
    await stand.ready;
    assert.match(stand.output(), new RegExp(`gateway http://127.0.0.1:${g} agent http://127.0.0.1:${a}`));
    assert.equal(await answers(`http://127.0.0.1:${a}`), true);
    stand.child.kill('SIGINT');
    assert.equal((await stand.exited).code, 0);
    assert.equal(await answers(`http://127.0.0.1:${g}`), false);
  });

  test('refuses a busy port, bad options and --only without a shared agent key', async () => {
    const busy = createServer().listen(0, '127.0.0.1');
    await new Promise((resolve) => busy.once('listening', resolve));
    try {
      const cases = [
        [['--gateway-port', String(busy.address().port), '--agent-port', '0'], /cannot listen.*EADDRINUSE/],
        [['--gateway-port', 'x'], /invalid port/],
        [['--bogus'], /usage/],
        [['--only', 'agent'], /STAND_AGENT_KEY/],
        [['--gateway-port', '0', '--agent-port', '0'], /invalid STAND_SIGNIN_EMAIL_FAILURES: many/,
          { STAND_SIGNIN_EMAIL_FAILURES: 'many' }],
      ];
      for (const [args, message, env = {}] of cases) {
        const { code, output } = await run(process.execPath, [MAIN, '--data-dir', dataDir, ...args],
          { STAND_AGENT_KEY: '', ...env }).exited;
        assert.equal(code, 1, args.join(' '));
        assert.match(output, message);
      }
    } finally {
      busy.close();
    }
  });
});

describe('start.sh', () => {
  let env;
  before(async () => {
    env = {
      STAND_GATEWAY_PORT: String(await freePort()),
      STAND_AGENT_PORT: String(await freePort()),
      STAND_DATA_DIR: tempDir(),
    };
  });
  after(() => rmSync(env.STAND_DATA_DIR, { recursive: true, force: true }));
  const gatewayUrl = () => `http://127.0.0.1:${env.STAND_GATEWAY_PORT}`;
  const agentUrl = () => `http://127.0.0.1:${env.STAND_AGENT_PORT}`;

  test('--stand-only runs the stand in the foreground until SIGTERM', async () => {
    const stand = run('bash', [START, '--stand-only'], env);
    await stand.ready;
    assert.equal(await answers(agentUrl()), true);
    stand.child.kill('SIGTERM');
    assert.equal((await stand.exited).code, 0);
    assert.equal(await answers(gatewayUrl()), false);
    assert.equal(await answers(agentUrl()), false);
  });

  const pidFile = () => join(env.STAND_DATA_DIR, 'client.pid');
  const fakeClient = (extra) => {
    rmSync(pidFile(), { force: true });
    return {
      ...env,
      ZELVORA_SKIP_BUILD: '1',
      ZELVORA_CLIENT: `${process.execPath} ${FAKE_CLIENT}`,
      FAKE_CLIENT_PIDFILE: pidFile(),
      FAKE_CLIENT_URLS: `${gatewayUrl()} ${agentUrl()}`,
      ...extra,
    };
  };
  const clientPid = () => Number(readFileSync(pidFile(), 'utf8'));

  test('starts the client once both servers answer, and stops the stand when it exits', async () => {
    const { code, output } = await run('bash', [START], fakeClient()).exited;
    assert.equal(code, 3, output);
    assert.equal(await answers(gatewayUrl()), false);
    assert.equal(await answers(agentUrl()), false);
  });

  test('Ctrl+C while the client runs stops client and stand', async () => {
    const started = run('bash', [START], fakeClient({ FAKE_CLIENT_WAIT: '1' }));
    await started.ready;
    await waitFor(() => existsSync(pidFile()));
    started.child.kill('SIGINT');
    const { code } = await started.exited;
    assert.equal(code, 130);
    assert.equal(isRunning(clientPid()), false);
    assert.equal(await answers(gatewayUrl()), false);
  });
});
