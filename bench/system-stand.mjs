// The stand for the start-up benchmark: gateway and agent on their usual ports, in one process,
// printing one JSON line per request received ({"t": epoch ms, "server", "method", "path"}), so
// the benchmark sees when a program's pages made their calls. Prints {"ready": true} first.
//   node bench/system-stand.mjs DATA_DIR [ENTRIES]
// With ENTRIES, the agent page's sidebar holds that many more chat entries, and the page posts
// the account row's marks (bench/row-marks.js), which the log shows as POST /__bench/<mark>.
import { randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createAgent } from '../stand/agent/server.mjs';
import { createGateway } from '../stand/gateway/server.mjs';
import { HOST, resolveSettings } from '../stand/lib/settings.mjs';

const settings = resolveSettings({ options: { dataDir: process.argv[2] } });
settings.agentKey = randomBytes(32).toString('hex');
const origin = (port) => `http://${HOST}:${port}`;
const gateway = await createGateway(settings, { agentOrigin: () => origin(settings.agentPort) });
const agent = createAgent(settings, { gatewayOrigin: () => origin(settings.gatewayPort) });
if (process.argv[3] !== undefined) padAgentPage(Number(process.argv[3]));

/** The agent page with `entries` more chat entries and the row's marks. */
function paddedPage(entries) {
  const page = readFileSync(new URL('../stand/agent/page/index.html', import.meta.url), 'utf8');
  const list = Array.from({ length: entries }, (_, i) => `<div class="history-item">Беседа ${i + 1}</div>`).join('');
  const marks = `<script src="/__bench/row-marks.js" data-email="${settings.demoEmail}"></script>`;
  return page
    .replace('<div class="history label" id="history"></div>', `$&<div class="history label">${list}</div>`)
    .replace('</head>', `${marks}</head>`);
}

/** Answers the page and the marks on the agent's port itself; everything else goes on to the agent. */
function padAgentPage(entries) {
  const html = paddedPage(entries);
  const marks = readFileSync(new URL('./row-marks.js', import.meta.url));
  // Only the shell page may frame the agent's page, as the agent's own answers say.
  const shell = new URL(settings.shellOrigin);
  const framing = `frame-ancestors ${shell.origin} ${Object.assign(new URL(shell), { hostname: 'localhost' }).origin}`;
  const handlers = agent.server.listeners('request');
  agent.server.removeAllListeners('request');
  agent.server.on('request', (req, res) => {
    const path = (req.url || '').split('?')[0];
    if (req.method === 'GET' && (path === '/' || path === '/index.html')) {
      res.writeHead(200, { 'content-type': 'text/html; charset=utf-8', 'cache-control': 'no-store', 'content-security-policy': framing });
      res.end(html);
    } else if (path === '/__bench/row-marks.js') {
      res.writeHead(200, { 'content-type': 'text/javascript; charset=utf-8', 'cache-control': 'no-store' });
      res.end(marks);
    } else if (path.startsWith('/__bench/')) {
      res.writeHead(204);
      res.end();
    } else {
      for (const handler of handlers) handler.call(agent.server, req, res);
    }
  });
}

function logRequests(name, server) {
  server.on('request', (req) => {
    const t = performance.timeOrigin + performance.now();
    const path = (req.url || '').split('?')[0];
    process.stdout.write(`${JSON.stringify({ t, server: name, method: req.method, path })}\n`);
  });
}
logRequests('gateway', gateway.server);
logRequests('agent', agent.server);

await gateway.listen(settings.gatewayPort);
await agent.listen(settings.agentPort);
const stop = async () => {
  await Promise.allSettled([gateway.close(), agent.close()]);
  process.exit(0);
};
process.on('SIGTERM', stop);
process.on('SIGINT', stop);
process.stdout.write(`${JSON.stringify({ ready: true })}\n`);
