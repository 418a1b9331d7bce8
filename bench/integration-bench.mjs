// Benchmark of the frame integration script in headless Chromium. Prints figures, asserts nothing.
//
//   node bench/integration-bench.mjs [entries] [rest-seconds]
//
// Serves an agent-like page with many sidebar entries (5000 by default) on a free loopback port;
// its address carries ":3080/" so that the script treats it as the agent page without taking
// the agent's real port. Reports the cost of one pass with everything in place and of a pass
// that renders the account row anew, with normal data (one window, a short e-mail) and with
// oversized data (10,000 windows, a 10,000-character e-mail), then how many passes run per
// minute at rest (60 s by default).
import { createServer } from 'node:http';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../tests/browser/lib/browser.mjs';

const ENTRIES = Number(process.argv[2] || 5000);
const REST_SECONDS = Number(process.argv[3] || 60);
const SAMPLES = 40;
const SCRIPT = fileURLToPath(new URL('../integration/integration.js', import.meta.url));
const NORMAL = { name: 'normal data', email: 'demo@zelvora.local', windows: [{ id: '5h', left_pct: 62.4 }] };
const OVERSIZED = {
  name: '10,000 windows, 10,000-character e-mail',
  email: `${'x'.repeat(9990)}@zelvora.x`,
  windows: Array.from({ length: 10000 }, (_, i) => ({ id: `w${i}`, left_pct: (i * 37) % 100, resets_at: null })),
};

function agentPage(entries) {
  const list = Array.from({ length: entries }, (_, i) =>
    `<div class="entry"><span class="label">Беседа ${i + 1}</span><span class="meta">вчера</span></div>`).join('');
  return `<!doctype html><html><head><meta charset="utf-8"><title>DeepSeek Chat</title></head><body>
<div style="display:flex;height:100vh"><div style="width:260px;overflow:auto">
<nav data-slot="sidebar"><span data-slot="sidebar.brand.mark">DS</span><span data-slot="sidebar.brand.name">DeepSeek</span>
<div id="entries">${list}</div>
<div id="footer"><div id="actions"><button data-slot="sidebar.footer.action">Настройки</button></div>
<button style="position:absolute;left:10px;top:600px">Войти</button></div></nav></div>
<main><span>Preview</span><div data-slot="conversation.hero.brand.mark">DS</div></main></div></body></html>`;
}

// Times every callback of an 80 ms timeout: that is the script's scheduled pass.
function timePasses() {
  const original = window.setTimeout;
  window.passTimes = [];
  window.setTimeout = function (callback, delay, ...rest) {
    if (delay !== 80 || typeof callback !== 'function') return original.call(this, callback, delay, ...rest);
    return original.call(this, () => {
      const start = performance.now();
      callback();
      window.passTimes.push(performance.now() - start);
    }, delay);
  };
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(2)} ms, p95 ${at(0.95).toFixed(2)} ms, max ${sorted.at(-1).toFixed(2)} ms (${sorted.length} passes)`;
}

async function passesAfter(page, action, count, argument) {
  const times = [];
  for (let i = 0; i < count; i += 1) {
    const before = await page.evaluate(() => window.passTimes.length);
    await page.evaluate(action, [i, argument]);
    await page.waitForFunction((n) => window.passTimes.length > n, before);
    times.push(await page.evaluate(() => window.passTimes.at(-1)));
  }
  return times;
}

const server = createServer((request, response) => {
  response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
  response.end(agentPage(ENTRIES));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await launchChromium();
try {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(timePasses);
  await context.addInitScript({ path: SCRIPT });
  await context.route('http://127.0.0.1:4000/**', (route) => route.fulfill({ status: 404 }));
  const page = await context.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/bench/:3080/`);
  console.log(`integration bench: agent page with ${ENTRIES} sidebar entries, Chromium ${browser.version()}`);
  for (const data of [NORMAL, OVERSIZED]) {
    await page.evaluate(({ email, windows }) => window.postMessage({ type: 'zelvora-limits', email, windows }, '*'), data);
    await page.waitForFunction((start) => document.querySelector('[data-zelvora-account]')?.dataset.sig?.startsWith(start), data.email.slice(0, 20));
    const atRest = await passesAfter(page, () => document.body.appendChild(document.createComment('tick')), SAMPLES);
    console.log(`${data.name}: pass with everything in place: ${summary(atRest)}`);
    const rerender = await passesAfter(page, ([i, email]) => window.postMessage({ type: 'zelvora-profile', email: `${i}${email}` }, '*'), SAMPLES, data.email);
    console.log(`${data.name}: pass that renders the row anew: ${summary(rerender)}`);
  }
  await page.evaluate(({ email, windows }) => window.postMessage({ type: 'zelvora-limits', email, windows }, '*'), NORMAL);

  // Let the follow-up pass of the last rendering run, then count what happens at rest.
  await page.waitForTimeout(500);
  const restStart = await page.evaluate(() => window.passTimes.length);
  await page.waitForTimeout(REST_SECONDS * 1000);
  const restPasses = (await page.evaluate(() => window.passTimes.length)) - restStart;
  console.log(`passes at rest with the row in place: ${restPasses} in ${REST_SECONDS} s (${(restPasses * 60 / REST_SECONDS).toFixed(1)} per minute)`);
} finally {
  await browser.close();
  server.close();
}
