// A page of another site, open in the same browser while the stand runs: it sends the simple
// cross-site POSTs that need no permission (fetch in no-cors mode) at both servers and frames
// the stand's pages. Nothing may change and no frame may show a stand page.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import { CHROMIUM_ARGS, launchChromium } from './lib/browser.mjs';
import { startStandWithBrowser } from './lib/stand.mjs';

// Another site's name, which the browser resolves to a third server on this machine.
const SITE = 'evil.example';
const DEMO = { email: 'demo@zelvora.local', password: 'test90817' };
const PLANTED = { email: 'planted@evil.example', password: 'secret-1' };

let env;
let site;

function sitePage(gateway, agent) {
  return `<!doctype html><html lang="en"><title>elsewhere</title>
<script>
  const post = (url, body, type) => fetch(url, { method: 'POST', mode: 'no-cors', headers: { 'Content-Type': type }, body })
    .then(() => 'sent', (error) => String(error));
  window.attacks = Promise.all([
    post('${gateway}/auth/register', ${JSON.stringify(JSON.stringify(PLANTED))}, 'text/plain'),
    post('${gateway}/auth/login', ${JSON.stringify(JSON.stringify(DEMO))}, 'text/plain'),
    post('${agent}/api/chat', '{"text":"spend"}', 'text/plain'),
    post('${agent}/api/chat', 'text=spend', 'application/x-www-form-urlencoded'),
  ]);
  window.loaded = {};
</script>
<iframe id="app" src="${gateway}/app/" onload="loaded.app = true"></iframe>
<iframe id="agent" src="${agent}/" onload="loaded.agent = true"></iframe>
</html>`;
}

before(async () => {
  env = await startStandWithBrowser({ gatewayPort: 0, agentPort: 0 },
    () => launchChromium({ args: [...CHROMIUM_ARGS, `--host-resolver-rules=MAP ${SITE} 127.0.0.1`] }));
  const html = sitePage(env.stand.gatewayUrl, env.stand.agentUrl);
  site = createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(html);
  });
  await new Promise((resolve) => site.listen(0, '127.0.0.1', resolve));
});

after(async () => {
  site?.close();
  await env?.close();
});

async function call(path, { token, body } = {}) {
  const answer = await fetch(`${env.stand.gatewayUrl}${path}`, {
    method: body ? 'POST' : 'GET',
    headers: { 'Content-Type': 'application/json', ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: body && JSON.stringify(body),
  });
  return { status: answer.status, body: await answer.json() };
}

test('another site\'s page spends no limits, makes no account and frames no stand page', async () => {
  const { token } = (await call('/auth/login', { body: DEMO })).body;
  await call('/app/bind-znt', { token, body: { znt_token: 'znt_bind_desktop' } });
  const limitsBefore = (await call('/me/limits', { token })).body;

  const page = await env.browser.newPage();
  await page.goto(`http://${SITE}:${site.address().port}/`);
  assert.deepEqual(await page.evaluate(() => window.attacks), ['sent', 'sent', 'sent', 'sent']);
  assert.deepEqual((await call('/me/limits', { token })).body, limitsBefore);
  assert.equal((await call('/auth/login', { body: PLANTED })).status, 401);

  await page.waitForFunction(() => window.loaded.app && window.loaded.agent, null, { timeout: 30_000 });

  // A refused frame holds the browser's own error document, with none of the page's elements.
  const framed = [['app', env.stand.gatewayUrl, '#root'], ['agent', env.stand.agentUrl, '[data-slot="sidebar"]']];
  for (const [id, server, mark] of framed) {
    const frame = await (await page.$(`#${id}`)).contentFrame();
    assert.ok(!frame.url().startsWith(server), `${id}: ${frame.url()}`);
    assert.equal(await frame.locator(mark).count(), 0, id);
  }
  await page.close();
});
