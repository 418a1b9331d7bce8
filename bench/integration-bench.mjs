// Benchmark of the frame integration script, in headless Chromium and in WebKitGTK itself.
// Prints figures, asserts nothing.
//
//   node bench/integration-bench.mjs [entries,...] [rest-seconds] [stream-seconds]
//
// Serves an agent-like page with many sidebar entries (50, 500 and 5000 by default) on a free
// loopback port; its address carries ":3080/" so that the script treats it as the agent page
// without taking the agent's real port. For each size it reports, beside the yardstick (one plain
// scan of the page's spans and divs), the cost of a pass with everything in place and of a pass
// that renders the account row anew. At the largest size it also reports the share of the main
// thread that passes take while a stand-in reply streams one token per 60 Hz frame (10 s by default),
// the pass cost with oversized data (10,000 windows, a 10,000-character e-mail) in Chromium, and
// how many passes run per minute at rest there (60 s by default). WebKitGTK runs the program's
// own web view through the WebDriver test host (build/tests/zelvora_webdriver_host).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { launchChromium } from '../tests/browser/lib/browser.mjs';
import { startWebKit } from './webkit-session.mjs';

const SIZES = (process.argv[2] || '50,500,5000').split(',').map(Number);
const REST_SECONDS = Number(process.argv[3] ?? 60);
const STREAM_SECONDS = Number(process.argv[4] ?? 10);
const SAMPLES = 40;
const NORMAL = { name: 'normal data', email: 'demo@zelvora.local', windows: [{ id: '5h', left_pct: 62.4 }] };
const OVERSIZED = {
  name: '10,000 windows, 10,000-character e-mail',
  email: `${'x'.repeat(9990)}@zelvora.x`,
  windows: Array.from({ length: 10000 }, (_, i) => ({ id: `w${i}`, left_pct: (i * 37) % 100, resets_at: null })),
};
const PROBE = await readFile(new URL('./integration-probe.js', import.meta.url), 'utf8');

function agentPage(entries) {
  const list = Array.from({ length: entries }, (_, i) =>
    `<div class="entry"><span class="label">Беседа ${i + 1}</span><span class="meta">вчера</span></div>`).join('');
  return `<!doctype html><html><head><meta charset="utf-8"><title>DeepSeek Chat</title>
<script src="/probe.js"></script></head><body>
<div style="display:flex;height:100vh"><div style="width:260px;overflow:auto">
<nav data-slot="sidebar"><span data-slot="sidebar.brand.mark">DS</span><span data-slot="sidebar.brand.name">DeepSeek</span>
<div id="entries">${list}</div>
<div id="footer"><div id="actions"><button data-slot="sidebar.footer.action">Настройки</button></div>
<button style="position:absolute;left:10px;top:600px">Войти</button></div></nav></div>
<main style="flex:1;overflow:auto"><div><span>Preview</span></div><div data-slot="conversation.hero.brand.mark">DS</div>
<div id="reply"></div></main></div></body></html>`;
}

// Cross-origin isolation lets both engines give the clock a finer step than their default.
const ISOLATED = { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' };

function startServer() {
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const probe = url.pathname === '/probe.js';
    response.writeHead(200, {
      'content-type': probe ? 'text/javascript; charset=utf-8' : 'text/html; charset=utf-8',
      'cache-control': 'no-store',
      ...ISOLATED,
    });
    response.end(probe ? PROBE : agentPage(Number(url.searchParams.get('entries'))));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function quantile(times, q) {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

const mean = (times) => times.reduce((a, b) => a + b, 0) / times.length;
const ms = (value) => `${value.toFixed(3)} ms`;
const spread = (times) => `${ms(quantile(times, 0.5))} (p95 ${ms(quantile(times, 0.95))}, mean ${ms(mean(times))})`;

/**
 * The measurements of one engine. `engine` loads a page (goto) and runs a function of the
 * probe in it (run), the same way in both engines.
 */
async function measure(engine, label, { oversized = false } = {}) {
  const bench = (name, ...args) => engine.run(name, args);
  let first = true;
  for (const entries of SIZES) {
    await engine.goto(entries);
    if (first) {
      console.log(`${label}: clock step ${ms(await bench('clockStep'))}`);
      first = false;
    }
    await bench('showData', NORMAL.email, NORMAL.windows);
    const scan = await bench('yardstick', SAMPLES);
    const rest = await bench('passes', 'rest', SAMPLES);
    const row = await bench('passes', 'row', SAMPLES, NORMAL.email);
    console.log(`${label}, ${entries} entries: yardstick (one plain scan of spans and divs): ${spread(scan)}`);
    console.log(`${label}, ${entries} entries: pass with everything in place: ${spread(rest)}; ` +
      `median ${(quantile(rest, 0.5) / quantile(scan, 0.5)).toFixed(2)} of the yardstick's`);
    console.log(`${label}, ${entries} entries: pass that renders the row anew: ${spread(row)}`);
  }
  const entries = SIZES.at(-1);
  if (oversized) {
    await bench('showData', OVERSIZED.email, OVERSIZED.windows);
    const rest = await bench('passes', 'rest', SAMPLES);
    const row = await bench('passes', 'row', SAMPLES, OVERSIZED.email);
    console.log(`${label}, ${entries} entries, ${OVERSIZED.name}: pass with everything in place: ${spread(rest)}`);
    console.log(`${label}, ${entries} entries, ${OVERSIZED.name}: pass that renders the row anew: ${spread(row)}`);
    await bench('showData', NORMAL.email, NORMAL.windows);
  }
  const streamed = await bench('stream', STREAM_SECONDS);
  console.log(`${label}, ${entries} entries, a reply streaming one token per 60 Hz frame for ${STREAM_SECONDS} s: ` +
    `${streamed.tokens} tokens, ${streamed.passes} passes (median ${ms(streamed.medianMs)}) taking ${ms(streamed.passMs)} in all, ` +
    `${(100 * streamed.passMs / streamed.wallMs).toFixed(2)} % of the main thread ` +
    `(besides ${ms(streamed.layoutMs)} of layout that the stream had left pending when they began)`);
}

/** Chromium through playwright-core, the integration script injected at document start. */
async function chromiumEngine(base) {
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript({ path: new URL('../integration/integration.js', import.meta.url).pathname });
  await context.route('http://127.0.0.1:4000/**', (route) => route.fulfill({ status: 404 }));
  const page = await context.newPage();
  return {
    browser,
    page,
    goto: (entries) => page.goto(`${base}?entries=${entries}`),
    run: (name, args) => page.evaluate(([n, a]) => window.bench[n](...a), [name, args]),
    close: () => browser.close(),
  };
}

function webkitVersion() {
  try {
    return execFileSync('pkg-config', ['--modversion', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim();
  } catch {
    return 'unknown version';
  }
}

const server = await startServer();
const base = `http://127.0.0.1:${server.address().port}/bench/:3080/`;
try {
  const chromium = await chromiumEngine(base);
  const label = `Chromium ${chromium.browser.version()}`;
  console.log(`integration bench: agent-like page with ${SIZES.join(', ')} sidebar entries`);
  try {
    await measure(chromium, label, { oversized: true });
    const page = chromium.page;
    await page.waitForTimeout(500);
    const count = () => page.evaluate(() => window.bench.passCount());
    const start = await count();
    await page.waitForTimeout(REST_SECONDS * 1000);
    const passes = (await count()) - start;
    console.log(`${label}: passes at rest with the row in place: ${passes} in ${REST_SECONDS} s ` +
      `(${(passes * 60 / REST_SECONDS).toFixed(1)} per minute)`);
  } finally {
    await chromium.close();
  }

  const webkitLabel = `WebKitGTK ${webkitVersion()}`;
  let webkit;
  // A desktop, a driver and the program starting on a busy machine may miss a deadline: try twice.
  for (let attempt = 1; attempt <= 2 && !webkit; attempt += 1) {
    try {
      webkit = await startWebKit(base);
    } catch (error) {
      const what = `${webkitLabel}: not available (${error.message}; its standard error is above)`;
      if (attempt === 2) console.log(what);
      else console.error(`${what}, trying again`);
    }
  }
  if (webkit) {
    try {
      await measure(webkit, webkitLabel);
    } finally {
      await webkit.close();
    }
  }
} finally {
  server.close();
}
