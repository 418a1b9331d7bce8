import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, test } from 'node:test';
import { createAttemptLimits, waitText } from '../gateway/attempt-limits.mjs';
import { HttpError } from '../lib/http.mjs';
import { DEMO, DAY, startGateway } from './support.mjs';

describe('accounts and sessions', () => {
  let gw;
  before(async () => { gw = await startGateway({ env: { STAND_SESSION_TTL_HOURS: '48' } }); });
  after(() => gw.remove());

  test('the demo account signs in with a long random token', async () => {
    const first = await gw.login();
    const second = await gw.login();
    assert.ok(Buffer.from(first, 'base64url').length >= 32);
    assert.notEqual(first, second);
    const me = await gw.call('/me', { token: first });
    assert.equal(me.status, 200);
    assert.equal(me.body.email, DEMO.email);
    assert.equal(typeof me.body.plan, 'string');
    assert.equal(me.body.is_admin, true);
    assert.ok(Date.parse(me.body.period_end) > gw.clock.now);
  });

  test('refused sign-ins answer 401 with a Russian message', async () => {
    for (const body of [
      { email: DEMO.email, password: 'wrong-password' },
      { email: 'nobody@zelvora.local', password: DEMO.password },
    ]) {
      const answer = await gw.call('/auth/login', { method: 'POST', body });
      assert.equal(answer.status, 401, JSON.stringify(body));
      assert.match(answer.body.message, /[а-я]/);
    }
  });

  test('registration signs in, the e-mail is taken afterwards, and login works', async () => {
    const fresh = { email: 'New.User@Example.org', password: 'secret-1' };
    const registered = await gw.call('/auth/register', { method: 'POST', body: fresh });
    assert.equal(registered.status, 201);
    const me = await gw.call('/me', { token: registered.body.token });
    assert.deepEqual([me.body.email, me.body.is_admin], ['new.user@example.org', false]);

    const again = await gw.call('/auth/register', { method: 'POST', body: { ...fresh, email: ' new.user@example.org ' } });
    assert.equal(again.status, 409);
    assert.match(again.body.message, /уже зарегистрирован/);
    assert.ok(await gw.login(fresh));
  });

  test('malformed credentials are refused with 400', async () => {
    const cases = [
      ['/auth/register', { email: 'not-an-address', password: 'secret-1' }],
      ['/auth/register', { email: 'short@example.org', password: '123' }],
      ['/auth/register', { email: 'long@example.org', password: 'x'.repeat(2000) }],
      ['/auth/login', { email: 42, password: DEMO.password }],
      ['/auth/login', { email: DEMO.email }],
      ['/auth/register', {}],
    ];
    for (const [path, body] of cases) {
      const answer = await gw.call(path, { method: 'POST', body });
      assert.equal(answer.status, 400, `${path} ${JSON.stringify(body)}`);
      assert.ok(answer.body.message);
    }
  });

  test('every call that needs a session refuses a missing, unknown or malformed token', async () => {
    const calls = [
      ['GET', '/me'], ['GET', '/me/limits'], ['POST', '/me/free-day'], ['POST', '/auth/logout'],
      ['POST', '/app/bind-znt'], ['POST', '/app/unbind-znt'],
    ];
    for (const [method, path] of calls) {
      for (const headers of [{}, { Authorization: 'Bearer nope' }, { Authorization: 'Token x' }]) {
        const body = method === 'POST' ? { znt_token: 'znt_bind_desktop' } : undefined;
        const answer = await gw.call(path, { method, headers, body });
        assert.equal(answer.status, 401, `${method} ${path} ${JSON.stringify(headers)}`);
        assert.ok(answer.body.message);
      }
    }
  });

  test('logout ends only that session', async () => {
    const gone = await gw.login();
    const kept = await gw.login();
    assert.equal((await gw.call('/auth/logout', { method: 'POST', token: gone })).status, 200);
    assert.equal((await gw.call('/me', { token: gone })).status, 401);
    assert.equal((await gw.call('/auth/logout', { method: 'POST', token: gone })).status, 401);
    assert.equal((await gw.call('/me', { token: kept })).status, 200);
  });

  test('a session expires after its lifetime', async () => {
    const token = await gw.login();
    gw.clock.now += 2 * DAY - 1000;
    assert.equal((await gw.call('/me', { token })).status, 200);
    gw.clock.now += 1000;
    const expired = await gw.call('/me', { token });
    assert.equal(expired.status, 401);
    assert.match(expired.body.message, /[а-я]/);
  });

  test('many parallel sign-ins all succeed with distinct tokens', async () => {
    const answers = await Promise.all(Array.from({ length: 40 }, () =>
      gw.call('/auth/login', { method: 'POST', body: DEMO })));
    assert.deepEqual(answers.map((a) => a.status), Array(40).fill(200));
    assert.equal(new Set(answers.map((a) => a.body.token)).size, 40);
  });
});

test('accounts, sessions and usage survive a restart; the demo account is made once', async () => {
  const gw = await startGateway();
  try {
    const user = { email: 'keep@example.org', password: 'secret-1' };
    const { body } = await gw.call('/auth/register', { method: 'POST', body: user });
    await gw.call('/app/bind-znt', { method: 'POST', token: body.token, body: { znt_token: 'znt_bind_desktop' } });
    await gw.call('/znt/usage', { method: 'POST', headers: { 'X-Znt-Agent-Key': gw.settings.agentKey } });
    const before = (await gw.call('/me/limits', { token: body.token })).body;
    await gw.restart();
    assert.equal((await gw.call('/me', { token: body.token })).status, 200);
    assert.deepEqual((await gw.call('/me/limits', { token: body.token })).body, before);
    assert.ok(await gw.login(user));
    assert.ok(await gw.login());
    const count = gw.gateway.db.prepare('SELECT COUNT(*) AS n FROM users').get().n;
    assert.equal(count, 2);
    // Tokens are kept only as hashes.
    const stored = gw.gateway.db.prepare('SELECT token_hash FROM sessions').all().map((r) => r.token_hash);
    assert.ok(!stored.includes(body.token));
  } finally {
    await gw.remove();
  }
});

describe('guessing passwords', () => {
  let gw;
  const wrong = { email: DEMO.email, password: 'wrong-password' };
  const attempt = (path, body) => gw.call(path, { method: 'POST', body });
  // The shipped limits (5 failures per e-mail, a pause of 5 minutes), slowed by 1 ms a step.
  before(async () => {
    gw = await startGateway({
      env: { STAND_SIGNIN_EMAIL_FAILURES: '5', STAND_SIGNIN_LOCK_SECONDS: '300', STAND_SIGNIN_SLOWDOWN_MS: '1' },
    });
  });
  after(() => gw.remove());
  // Each test starts once the pause of the one before has passed.
  beforeEach(() => { gw.clock.now += 301 * 1000; });

  const refusedLater = (answer, retryAfter, when) => {
    assert.equal(answer.status, 429);
    assert.equal(answer.headers.get('retry-after'), retryAfter);
    assert.match(answer.body.message, new RegExp(`Попробуйте снова ${when}`));
  };

  test('the sixth guess at one account is refused until the pause ends, right password or not', async () => {
    for (let i = 0; i < 5; i += 1) assert.equal((await attempt('/auth/login', wrong)).status, 401);
    refusedLater(await attempt('/auth/login', wrong), '300', 'через 5 минут');
    refusedLater(await attempt('/auth/login', DEMO), '300', 'через 5 минут');
    gw.clock.now += 270 * 1000;
    refusedLater(await attempt('/auth/login', wrong), '30', 'через 30 секунд');
    gw.clock.now += 30 * 1000;
    assert.equal((await attempt('/auth/login', DEMO)).status, 200);
  });

  test('a success clears the count for its e-mail', async () => {
    const series = [[wrong, 401], [wrong, 401], [DEMO, 200], ...Array(5).fill([wrong, 401]), [wrong, 429]];
    for (const [body, status] of series) assert.equal((await attempt('/auth/login', body)).status, status);
  });

  test('a flood of failures for made-up e-mails from this machine never keeps an account out', async () => {
    for (let i = 0; i < 32; i += 1) {
      assert.equal((await attempt('/auth/login', { email: `n${i}@example.org`, password: 'x' })).status, 401);
      assert.equal((await attempt('/auth/register', { email: `n${i}@example.org`, password: 'x' })).status, 400);
    }
    assert.equal((await attempt('/auth/login', DEMO)).status, 200);
    assert.equal((await attempt('/auth/register', { email: 'fresh@example.org', password: 'secret-1' })).status, 201);
  });

  test('guesses sent all at once count as a series would', async () => {
    const answers = await Promise.all(Array.from({ length: 10 }, () => attempt('/auth/login', wrong)));
    const statuses = answers.map((a) => a.status).sort();
    assert.deepEqual(statuses, [...Array(5).fill(401), ...Array(5).fill(429)]);
  });

  test('registration is limited the same way', async () => {
    for (let i = 0; i < 5; i += 1) assert.equal((await attempt('/auth/register', DEMO)).status, 409);
    refusedLater(await attempt('/auth/register', DEMO), '300', 'через 5 минут');
  });
});

test('failures slow the next attempts of their client, up to a cap, and end with the pause', async () => {
  const clock = { now: 0 };
  const slept = [];
  const limited = createAttemptLimits(
    { signInEmailFailures: 5, signInLockMs: 300_000, signInSlowdownMs: 250 },
    { clock: () => clock.now, sleep: async (ms) => { slept.push(ms); } },
  );
  const req = { socket: { remoteAddress: '127.0.0.1' } };
  const refused = () => { throw new HttpError(401, 'Неверный e-mail или пароль'); };
  for (let i = 0; i < 10; i += 1) {
    await assert.rejects(limited('login', req, { email: `n${i}@example.org` }, refused), { status: 401 });
  }
  assert.equal(await limited('login', req, { email: DEMO.email }, () => 'token'), 'token');
  assert.deepEqual(slept, [250, 500, 750, 1000, 1250, 1500, 1750, 2000, 2000, 2000]);
  clock.now += 300_000;
  await limited('login', req, { email: DEMO.email }, () => 'token');
  assert.equal(slept.length, 10);
});

test('the wait is said in Russian with the right word form', () => {
  const cases = [
    [1000, 'через 1 секунду'], [2000, 'через 2 секунды'], [5000, 'через 5 секунд'], [11000, 'через 11 секунд'],
    [21000, 'через 21 секунду'], [1, 'через 1 секунду'], [59_001, 'через 1 минуту'], [61_000, 'через 2 минуты'],
    [300_000, 'через 5 минут'], [21 * 60_000, 'через 21 минуту'], [12 * 60_000, 'через 12 минут'],
  ];
  for (const [ms, text] of cases) assert.equal(waitText(ms), text, String(ms));
});
