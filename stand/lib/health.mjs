// Whether a server answers its health check at `${origin}/health` within the time allowed.
import { request } from 'node:http';

export function isHealthy(origin, timeoutMs = 1000) {
  return new Promise((resolve) => {
    const req = request(`${origin}/health`, { method: 'GET', agent: false, timeout: timeoutMs }, (res) => {
      res.resume();
      resolve(res.statusCode === 200);
    });
    req.on('timeout', () => req.destroy());
    req.on('error', () => resolve(false));
    req.end();
  });
}
