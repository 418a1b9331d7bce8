// The stand for the start-up benchmark: gateway and agent on their usual ports, in one process,
// printing one JSON line per request received ({"t": epoch ms, "server", "method", "path"}), so
// the benchmark sees when a program's pages made their calls. Prints {"ready": true} first.
//   node bench/system-stand.mjs DATA_DIR
import { randomBytes } from 'node:crypto';
import { createAgent } from '../stand/agent/server.mjs';
import { createGateway } from '../stand/gateway/server.mjs';
import { HOST, resolveSettings } from '../stand/lib/settings.mjs';

const settings = resolveSettings({ options: { dataDir: process.argv[2] } });
settings.agentKey = randomBytes(32).toString('hex');
const origin = (port) => `http://${HOST}:${port}`;
const gateway = await createGateway(settings, { agentOrigin: () => origin(settings.agentPort) });
const agent = createAgent(settings, { gatewayOrigin: () => origin(settings.gatewayPort) });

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
