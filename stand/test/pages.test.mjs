import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { DEMO, raw, startGateway } from './support.mjs';

describe('requests the gateway refuses', () => {
  let gw;
  before(async () => { gw = await startGateway(); });
  after(() => gw.remove());

  test('bad bodies, unknown paths and wrong methods get JSON errors with fitting statuses', async () => {
    const cases = [
      ['POST', '/auth/login', '{"email":', 400],
      ['POST', '/auth/login', 'not json at all', 400],
      ['POST', '/auth/login', '[1,2]', 400],
      ['POST', '/auth/login', 'null', 400],
      ['GET', '/no/such/path', undefined, 404],
      ['GET', '/auth/login', undefined, 405],
      ['DELETE', '/me', undefined, 405],
    ];
    for (const [method, path, body, status] of cases) {
      const answer = await gw.call(path, { method, body });
      assert.equal(answer.status, status, `${method} ${path} ${body}`);
      assert.match(answer.headers.get('content-type'), /^application\/json/);
      assert.ok(answer.body.message, `${method} ${path}`);
    }
  });

  test('a 1 MiB body of garbage is refused with 413 and the server goes on', async () => {
    const garbage = Buffer.alloc(1024 * 1024, 0xfe);
    const answer = await raw(gw.url, '/auth/login', {
      method: 'POST', body: garbage, headers: { 'Content-Type': 'application/json' },
    });
    assert.equal(answer.status, 413);
    assert.ok(JSON.parse(answer.text).message);
    assert.ok(await gw.login());
  });

});

describe('pages', () => {
  let gw;
  before(async () => { gw = await startGateway(); });
  after(() => gw.remove());

  test('/app/ answers 503 while the shell page is not built, then serves dist/', async () => {
    const missing = await gw.call('/app/');
    assert.equal(missing.status, 503);
    assert.match(missing.text, /tools\/build\.sh/);

    const dist = gw.settings.distDir;
    mkdirSync(join(dist, 'assets'), { recursive: true });
    writeFileSync(join(dist, 'index.html'), '<!doctype html><div id="root"></div>');
    writeFileSync(join(dist, 'assets', 'index-abc123.js'), 'console.log(1)');
    writeFileSync(join(dist, 'assets', 'index-abc123.css'), 'body{}');
    const expected = [
      ['/app/', 200, 'text/html', 'no-cache'],
      ['/app/index.html', 200, 'text/html', 'no-cache'],
      ['/app/assets/index-abc123.js', 200, 'text/javascript', 'immutable'],
      ['/app/assets/index-abc123.css', 200, 'text/css', 'immutable'],
      ['/app/assets/missing.js', 404, 'application/json', ''],
      ['/app/assets', 404, 'application/json', ''],
    ];
    for (const [path, status, type, cache] of expected) {
      const answer = await gw.call(path);
      assert.equal(answer.status, status, path);
      assert.ok(answer.headers.get('content-type').startsWith(type), path);
      assert.ok((answer.headers.get('cache-control') || '').includes(cache), path);
    }
    const redirect = await fetch(`${gw.url}/app`, { redirect: 'manual' });
    assert.deepEqual([redirect.status, redirect.headers.get('location')], [301, '/app/']);
  });

  test('paths that would leave dist/ or do not decode find nothing', async () => {
    // The database lies right beside dist/ in this fixture.
    for (const path of ['/app/..%2Fgateway.sqlite3', '/app/%2e%2e/gateway.sqlite3', '/app/../gateway.sqlite3',
      '/app/%E0%A4%A', '/app/%00', '/app/assets/..%5C..%5Cgateway.sqlite3']) {
      const answer = await raw(gw.url, path);
      assert.equal(answer.status, 404, path);
      assert.ok(!answer.text.includes('SQLite'), path);
    }
  });

  test('the logo is served from the icon file, 404 while it is missing', async () => {
    assert.equal((await gw.call('/static/logo.png')).status, 404);
    writeFileSync(gw.settings.logoFile, Buffer.from([0x89, 0x50, 0x4e, 0x47]));
    const logo = await fetch(`${gw.url}/static/logo.png`);
    assert.equal(logo.status, 200);
    assert.equal(logo.headers.get('content-type'), 'image/png');
    assert.equal((await logo.arrayBuffer()).byteLength, 4);
  });

  test('the site and the admin page are HTML; the admin page keeps to its own scripts', async () => {
    const site = await gw.call('/');
    assert.equal(site.status, 200);
    assert.match(site.text, /Zelvora|Zel/);
    const admin = await gw.call('/admin');
    assert.equal(admin.status, 200);
    assert.match(admin.headers.get('content-security-policy'), /default-src 'self'/);
    assert.equal(admin.headers.get('referrer-policy'), 'no-referrer');
    assert.match((await gw.call('/admin.js')).text, /#token=|location\.hash/);
  });

  test('the admin interface lists accounts to administrators only', async () => {
    const admin = await gw.login(DEMO);
    const list = await gw.call('/admin/api/users', { token: admin });
    assert.equal(list.status, 200);
    assert.deepEqual(list.body.users.map((u) => u.email), [DEMO.email]);
    assert.ok(!JSON.stringify(list.body).includes('password'));

    const user = await gw.call('/auth/register', { method: 'POST', body: { email: 'plain@example.org', password: 'secret-1' } });
    assert.equal((await gw.call('/admin/api/users', { token: user.body.token })).status, 403);
    assert.equal((await gw.call('/admin/api/users')).status, 401);
  });
});
