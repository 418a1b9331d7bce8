import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, beforeEach, describe, test } from 'node:test';
import { BIND, DAY, HOUR, startGateway } from './support.mjs';

const byId = (record) => Object.fromEntries(record.windows.map((w) => [w.id, w]));

describe('usage windows, free day and the agent binding', () => {
  let gw;
  let token;
  const agent = () => ({ method: 'POST', headers: { 'X-Znt-Agent-Key': gw.settings.agentKey } });
  const limits = async () => (await gw.call('/me/limits', { token })).body;

  before(async () => { gw = await startGateway(); });
  after(() => gw.remove());
  beforeEach(async () => {
    // A fresh account per test, bound to the agent.
    const email = `u${Math.random().toString(36).slice(2)}@example.org`;
    token = (await gw.call('/auth/register', { method: 'POST', body: { email, password: 'secret-1' } })).body.token;
    assert.equal((await gw.call('/app/bind-znt', { method: 'POST', token, body: BIND })).status, 200);
  });

  test('a new account has the three windows full and the free day available', async () => {
    const record = await limits();
    assert.deepEqual(record.windows.map((w) => [w.id, w.left_pct]), [['5h', 100], ['7d', 100], ['30d', 100]]);
    const resets = record.windows.map((w) => Date.parse(w.resets_at) - gw.clock.now);
    assert.deepEqual(resets, [5 * HOUR, 7 * DAY, 30 * DAY]);
    assert.deepEqual(record.free_day, { active: false, available: true, expires_at: null, next_available_at: null });
  });

  test('each agent message uses up part of every window, and a window resets when its time comes', async () => {
    const start = gw.clock.now;
    await gw.call('/znt/usage', agent());
    const used = byId(await gw.call('/znt/usage', agent()).then((a) => a.body));
    assert.deepEqual([used['5h'].left_pct, used['7d'].left_pct, used['30d'].left_pct], [92, 98, 99]);

    gw.clock.now = start + 5 * HOUR - 1;
    assert.equal(byId(await limits())['5h'].left_pct, 92);
    gw.clock.now = start + 11 * HOUR;
    const reset = byId(await limits());
    assert.equal(reset['5h'].left_pct, 100);
    // The next reset keeps to the window's own rhythm: 15 h after the start, not 5 h from now.
    assert.equal(Date.parse(reset['5h'].resets_at), start + 15 * HOUR);
    assert.equal(reset['7d'].left_pct, 98);
  });

  test('an empty window refuses the next message with 429 until it resets', async () => {
    for (let i = 0; i < 25; i += 1) assert.equal((await gw.call('/znt/usage', agent())).status, 200);
    assert.equal(byId(await limits())['5h'].left_pct, 0);
    const refused = await gw.call('/znt/usage', agent());
    assert.equal(refused.status, 429);
    assert.match(refused.body.message, /5h/);
    gw.clock.now += 5 * HOUR;
    assert.equal((await gw.call('/znt/usage', agent())).status, 200);
  });

  test('the free day: once every 7 days, active for 24 hours, lifting the 5-hour window', async () => {
    const start = gw.clock.now;
    await gw.call('/znt/usage', agent());
    const on = await gw.call('/me/free-day', { method: 'POST', token });
    assert.equal(on.status, 200);
    assert.deepEqual(on.body.free_day, {
      active: true,
      available: false,
      expires_at: new Date(start + DAY).toISOString(),
      next_available_at: new Date(start + 7 * DAY).toISOString(),
    });
    const twice = await gw.call('/me/free-day', { method: 'POST', token });
    assert.equal(twice.status, 409);
    assert.ok(twice.body.message);

    // While active the 5-hour window is full and not used up; the others still are.
    await gw.call('/znt/usage', agent());
    const lifted = byId(await limits());
    assert.deepEqual([lifted['5h'].left_pct, lifted['7d'].left_pct], [100, 98]);

    gw.clock.now = start + DAY;
    const ended = (await limits()).free_day;
    assert.deepEqual([ended.active, ended.available, ended.expires_at], [false, false, null]);
    assert.equal((await gw.call('/me/free-day', { method: 'POST', token })).status, 409);
    await gw.call('/znt/usage', agent());
    assert.equal(byId(await limits())['5h'].left_pct, 96);

    gw.clock.now = start + 7 * DAY;
    assert.deepEqual((await limits()).free_day,
      { active: false, available: true, expires_at: null, next_available_at: null });
    assert.equal((await gw.call('/me/free-day', { method: 'POST', token })).status, 200);
  });

  test('binding needs the right token; unbinding leaves the agent without an account', async () => {
    for (const body of [{ znt_token: 'znt_bind_laptop_' }, {}, { znt_token: 7 }]) {
      for (const path of ['/app/bind-znt', '/app/unbind-znt']) {
        const answer = await gw.call(path, { method: 'POST', token, body });
        assert.equal(answer.status, 403, `${path} ${JSON.stringify(body)}`);
        assert.ok(answer.body.message);
      }
    }
    assert.equal((await gw.call('/znt/account', { headers: agent().headers })).status, 200);
    assert.equal((await gw.call('/app/unbind-znt', { method: 'POST', token, body: BIND })).status, 200);
    const unbound = await gw.call('/znt/usage', agent());
    assert.equal(unbound.status, 409);
    assert.match(unbound.body.message, /не привязан/);
  });

  test('another account binding takes the agent over, and its usage goes there', async () => {
    const other = await gw.login();
    await gw.call('/app/bind-znt', { method: 'POST', token: other, body: BIND });
    // The first account's unbinding no longer touches the agent, now bound elsewhere.
    await gw.call('/app/unbind-znt', { method: 'POST', token, body: BIND });
    const answer = await gw.call('/znt/usage', agent());
    assert.equal(answer.body.email, 'demo@zelvora.local');
    assert.equal(byId(await limits())['5h'].left_pct, 100);
  });

  test("the agent's calls need the stand's agent key", async () => {
    for (const headers of [{}, { 'X-Znt-Agent-Key': 'wrong' }, { 'X-Znt-Agent-Key': '' }]) {
      assert.equal((await gw.call('/znt/usage', { method: 'POST', headers })).status, 403);
      assert.equal((await gw.call('/znt/account', { headers })).status, 403);
    }
  });
});

test('the runtime names the agent only while it answers its health check', async () => {
  let healthy = true;
  const agent = createServer((req, res) => {
    res.writeHead(req.url === '/health' && healthy ? 200 : 503);
    res.end();
  });
  await new Promise((resolve) => agent.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${agent.address().port}`;
  const gw = await startGateway({ agentOrigin: () => origin });
  try {
    assert.deepEqual((await gw.call('/app/runtime')).body, { znt_url: `${origin}/` });
    const token = await gw.login();
    const bound = await gw.call('/app/bind-znt', { method: 'POST', token, body: BIND });
    assert.deepEqual(bound.body.runtime, { znt_url: `${origin}/` });
    healthy = false;
    assert.deepEqual((await gw.call('/app/runtime')).body, { znt_url: null });
    await new Promise((resolve) => agent.close(resolve));
    assert.deepEqual((await gw.call('/app/runtime')).body, { znt_url: null });
  } finally {
    agent.close();
    await gw.remove();
  }
});
