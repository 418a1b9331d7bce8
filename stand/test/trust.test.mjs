// Whom the two servers act for: requests addressed to this machine by its loopback name, from
// no page or a page on this machine, with JSON bodies. A page elsewhere, or one reached by a
// rebound DNS name, changes nothing and frames nothing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { startStand } from '../harness.mjs';
import { BIND, DEMO, client, raw } from './support.mjs';

const JSON_TYPE = { 'Content-Type': 'application/json' };
const FOREIGN = { Origin: 'http://evil.example' };
const REBOUND = { Host: 'rebind.attacker.example' };
const demo = JSON.stringify(DEMO);
const chat = JSON.stringify({ text: 'привет' });

describe('requests from elsewhere', () => {
  let stand;
  let gateway;
  let token;
  const servers = {};
  before(async () => {
    stand = await startStand({ gatewayPort: 0, agentPort: 0 });
    servers.gateway = stand.gatewayUrl;
    servers.agent = stand.agentUrl;
    gateway = client(stand.gatewayUrl);
    token = (await gateway('/auth/login', { method: 'POST', body: DEMO })).body.token;
    assert.equal((await gateway('/app/bind-znt', { method: 'POST', token, body: BIND })).status, 200);
  });
  after(() => stand.stop());

  async function send([server, method, path, headers, body]) {
    const { auth, ...rest } = headers;
    return raw(servers[server], path, { method, headers: { ...(auth ? { Authorization: `Bearer ${token}` } : {}), ...rest }, body });
  }

  test('foreign hosts, foreign origins and bodies not declared JSON are refused and change nothing', async () => {
    const limitsBefore = (await gateway('/me/limits', { token })).body;
    const cases = [
      // A DNS-rebinding page: its own name in Host, on every kind of path of both servers.
      [['gateway', 'POST', '/auth/login', { ...REBOUND, ...JSON_TYPE }, demo], 421],
      [['gateway', 'GET', '/admin/api/users', { ...REBOUND, auth: true }], 421],
      [['gateway', 'GET', '/', REBOUND], 421],
      [['gateway', 'GET', '/health', { Host: 'localhost.attacker.example:4000' }], 421],
      [['agent', 'GET', '/api/account', REBOUND], 421],
      [['agent', 'POST', '/api/chat', { ...REBOUND, ...JSON_TYPE }, chat], 421],
      [['agent', 'GET', '/', REBOUND], 421],
      // Another site's page: every route that changes state or spends limits.
      [['gateway', 'POST', '/auth/login', { ...FOREIGN, ...JSON_TYPE }, demo], 403],
      [['gateway', 'POST', '/auth/register', { ...FOREIGN, ...JSON_TYPE }, '{"email":"x@evil.example","password":"secret-1"}'], 403],
      [['gateway', 'POST', '/auth/logout', { ...FOREIGN, auth: true }], 403],
      [['gateway', 'POST', '/me/free-day', { ...FOREIGN, auth: true }], 403],
      [['gateway', 'POST', '/app/bind-znt', { ...FOREIGN, ...JSON_TYPE, auth: true }, JSON.stringify(BIND)], 403],
      [['gateway', 'POST', '/app/unbind-znt', { ...FOREIGN, ...JSON_TYPE, auth: true }, JSON.stringify(BIND)], 403],
      [['gateway', 'POST', '/auth/login', { Origin: 'null', ...JSON_TYPE }, demo], 403],
      [['gateway', 'POST', '/auth/login', { Origin: 'http://127.0.0.1.evil.example:4000', ...JSON_TYPE }, demo], 403],
      [['agent', 'POST', '/api/chat', { ...FOREIGN, ...JSON_TYPE }, chat], 403],
      [['agent', 'GET', '/api/account', FOREIGN], 403],
      [['agent', 'POST', '/__report', { ...FOREIGN, ...JSON_TYPE }, '{}'], 403],
      // What a form or a no-cors fetch sends without asking first.
      [['gateway', 'POST', '/auth/register', { 'Content-Type': 'text/plain' }, '{"email":"a@b.c","password":"secret-1"}'], 415],
      [['gateway', 'POST', '/auth/login', { 'Content-Type': 'application/x-www-form-urlencoded' }, 'email=a%40b.c&password=x'], 415],
      [['gateway', 'POST', '/auth/login', { 'Content-Type': 'multipart/form-data; boundary=x' }, '--x--'], 415],
      [['gateway', 'POST', '/me/free-day', { 'Content-Type': 'text/plain', auth: true }], 415],
      [['agent', 'POST', '/api/chat', { 'Content-Type': 'text/plain;charset=UTF-8' }, chat], 415],
      [['agent', 'POST', '/api/chat', { 'Content-Type': 'application/x-www-form-urlencoded' }, 'text=hi'], 415],
      [['agent', 'POST', '/api/chat', {}, chat], 415],
    ];
    for (const [request, status] of cases) {
      const answer = await send(request);
      assert.equal(answer.status, status, JSON.stringify(request));
      assert.match(JSON.parse(answer.text).message, /[а-я]/, JSON.stringify(request));
    }
    assert.deepEqual((await gateway('/me/limits', { token })).body, limitsBefore);
    assert.equal((await gateway('/me', { token })).status, 200, 'the session outlives the refused sign-out');
  });

  test('the program, its pages, the agent page and tools on this machine are served', async () => {
    const agentPort = new URL(stand.agentUrl).port;
    const gatewayPort = new URL(stand.gatewayUrl).port;
    const own = { Origin: stand.agentUrl, ...JSON_TYPE };
    const cases = [
      // No Origin: the program's probes, curl, the other server.
      [['gateway', 'POST', '/auth/login', JSON_TYPE, demo], 200],
      [['gateway', 'POST', '/auth/login', { 'Content-Type': 'application/json; charset=utf-8' }, demo], 200],
      // The shell page, from the gateway, from localhost, or from the program's embedded copy.
      [['gateway', 'POST', '/auth/login', { Origin: 'http://127.0.0.1:4000', ...JSON_TYPE }, demo], 200],
      [['gateway', 'POST', '/auth/login', { Host: `localhost:${gatewayPort}`, Origin: 'http://localhost:4000', ...JSON_TYPE }, demo], 200],
      [['gateway', 'GET', '/app/runtime', { Host: 'zelvora.localhost:4000', Origin: 'zelvora://localhost' }], 200],
      [['gateway', 'GET', '/health', { Host: 'localhost' }], 200],
      // A proxy in front forwards its own port.
      [['gateway', 'GET', '/me', { Host: '127.0.0.1:4000', auth: true }], 200],
      // The agent page's own calls.
      [['agent', 'POST', '/api/chat', own, chat], 200],
      [['agent', 'GET', '/api/account', { Origin: stand.agentUrl }], 200],
      [['agent', 'POST', '/__report', { Host: `localhost:${agentPort}`, Origin: `http://localhost:${agentPort}`, ...JSON_TYPE }, '{}'], 200],
      // No body and no type where none is needed.
      [['gateway', 'POST', '/auth/logout', { auth: true }], 200],
    ];
    for (const [request, status] of cases) {
      const answer = await send(request);
      assert.equal(answer.status, status, `${JSON.stringify(request)}: ${answer.text}`);
    }
  });

  test('no page frames the gateway\'s pages; only the shell page frames the agent page', async () => {
    for (const path of ['/', '/admin', '/app/']) {
      const { headers } = await raw(stand.gatewayUrl, path);
      assert.match(headers['content-security-policy'], /frame-ancestors 'none'/, path);
      assert.equal(headers['x-frame-options'], 'DENY', path);
    }
    const { headers } = await raw(stand.agentUrl, '/');
    assert.equal(headers['content-security-policy'], 'frame-ancestors http://127.0.0.1:4000 http://localhost:4000');
  });
});
