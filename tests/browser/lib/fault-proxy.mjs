// An HTTP proxy of our own in front of a server (the stand's gateway, moved to another port):
// it passes every request through, except on paths the test has given a fault, where it
// answers badly the way a sick server or network does.
import { createServer, request } from 'node:http';

const HOST = '127.0.0.1';
const MB = 1024 * 1024;

// What a fault does with the request and its response. Each takes (req, res, held), where held
// collects responses that stay open until the proxy closes.
const FAULTS = {
  // The server answers, then the connection drops in the middle of the body.
  cut(req, res) {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': '4096' });
    res.write('{"email":"', () => req.socket.destroy());
  },
  // Sends the client back to the same address for ever.
  'redirect-loop'(req, res) {
    res.writeHead(302, { Location: req.url, 'Content-Length': '0' });
    res.end();
  },
  // Takes the request and never answers.
  silent(req, res, held) {
    held.add(res);
  },
  // A success whose body is a web page, not the record asked for.
  unparsable(req, res) {
    const body = '<!doctype html><html><body>It works!</body></html>';
    res.writeHead(200, { 'Content-Type': 'text/html', 'Content-Length': Buffer.byteLength(body) });
    res.end(body);
  },
  // A success of 8 MB of "[", sent in chunks without a declared length.
  huge(req, res) {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    const chunk = Buffer.alloc(64 * 1024, '[');
    let left = (8 * MB) / chunk.length;
    const send = () => {
      while (left > 0) {
        left -= 1;
        if (!res.write(chunk)) {
          res.once('drain', send);
          return;
        }
      }
      res.end();
    };
    res.on('close', () => {
      left = 0;
    });
    send();
  },
  // A success that declares 50 MB, sends one byte and stalls: only the declared length tells.
  'huge-declared'(req, res, held) {
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': String(50 * MB) });
    res.write('{');
    held.add(res);
  },
};

/**
 * A fault is one of the names above, or { status, body } for a plain answer (body a JSON object,
 * {} by default). Starts the proxy on `port` (0 takes a free one) in front of `upstream`
 * ("http://host:port"). Returns { url, fault(path, fault), heal(), hits(path), waitForHits(path,
 * count), close() }. Paths are matched without the query.
 */
export async function startFaultProxy({ port = 0, upstream }) {
  const target = new URL(upstream);
  const faults = new Map();
  const hits = new Map();
  const waiters = new Set();
  const held = new Set();
  const sockets = new Set();

  const server = createServer((req, res) => {
    const path = req.url.split('?')[0];
    hits.set(path, (hits.get(path) ?? 0) + 1);
    for (const waiter of waiters) waiter();
    const fault = faults.get(path);
    if (typeof fault === 'string') return FAULTS[fault](req, res, held);
    if (fault) {
      const body = JSON.stringify(fault.body ?? {});
      res.writeHead(fault.status, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) });
      return res.end(body);
    }
    return passThrough(req, res);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });

  function passThrough(req, res) {
    const upstreamReq = request(
      { host: target.hostname, port: target.port, method: req.method, path: req.url, headers: req.headers },
      (upstreamRes) => {
        res.writeHead(upstreamRes.statusCode, upstreamRes.headers);
        upstreamRes.pipe(res);
      },
    );
    upstreamReq.on('error', () => req.socket.destroy());
    req.pipe(upstreamReq);
  }

  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, resolve);
  });

  return {
    url: `http://${HOST}:${server.address().port}`,
    fault(path, fault) {
      if (typeof fault === 'string' && !FAULTS[fault]) throw new Error(`no such fault: ${fault}`);
      faults.set(path, fault);
    },
    /** Every path passes through again; answers held open stay so until close(). */
    heal() {
      faults.clear();
    },
    hits: (path) => hits.get(path) ?? 0,
    /** Resolves once `path` has been asked for `count` times in all. */
    waitForHits(path, count) {
      return new Promise((resolve) => {
        const check = () => {
          if ((hits.get(path) ?? 0) < count) return;
          waiters.delete(check);
          resolve();
        };
        waiters.add(check);
        check();
      });
    },
    async close() {
      for (const res of held) res.destroy();
      for (const socket of sockets) socket.destroy();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
