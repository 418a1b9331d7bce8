// Small HTTP helpers shared by both servers: JSON answers, bounded JSON bodies, static files.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';

export const MAX_BODY_BYTES = 64 * 1024;

/** An error that becomes an HTTP answer: a status, a message shown to the user, headers. */
export class HttpError extends Error {
  constructor(status, message, headers = {}) {
    super(message);
    this.status = status;
    this.headers = headers;
  }
}

export function sendJson(res, status, body, headers = {}) {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    'Cache-Control': 'no-store',
    'X-Content-Type-Options': 'nosniff',
    ...headers,
  });
  res.end(text);
}

export function sendText(res, status, text, type = 'text/plain; charset=utf-8', headers = {}) {
  res.writeHead(status, {
    'Content-Type': type,
    'Content-Length': Buffer.byteLength(text),
    'X-Content-Type-Options': 'nosniff',
    ...headers,
  });
  res.end(text);
}

export function sendError(res, error) {
  if (res.headersSent) {
    res.destroy();
    return;
  }
  if (error instanceof HttpError) {
    sendJson(res, error.status, { message: error.message }, error.headers);
    return;
  }
  console.error('stand: internal error:', error);
  sendJson(res, 500, { message: 'Внутренняя ошибка сервера' });
}

/**
 * Reads a JSON object body of at most `limit` bytes. An empty body is an empty object.
 * Anything else that is not a JSON object is refused with 400. A body over the limit is
 * read to its end and dropped, so the client sees the 413 instead of a reset connection;
 * past `drainLimit` the connection is cut.
 */
export function readJsonBody(req, limit = MAX_BODY_BYTES, drainLimit = 16 * limit) {
  return new Promise((resolvePromise, reject) => {
    const tooLarge = new HttpError(413, 'Слишком большое тело запроса');
    if (Number(req.headers['content-length']) > drainLimit) {
      req.destroy();
      reject(tooLarge);
      return;
    }
    const chunks = [];
    let size = 0;
    let done = false;
    const finish = (fn, value) => {
      if (done) return;
      done = true;
      fn(value);
    };
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > drainLimit) {
        req.destroy();
        finish(reject, tooLarge);
      } else if (size <= limit) {
        chunks.push(chunk);
      }
    });
    req.on('error', (error) => finish(reject, error));
    req.on('end', () => {
      if (size > limit) {
        finish(reject, tooLarge);
        return;
      }
      finish(resolvePromise, parseJsonObject(Buffer.concat(chunks).toString('utf8')));
    });
  }).then((value) => {
    if (value instanceof HttpError) throw value;
    return value;
  });
}

function parseJsonObject(text) {
  if (text.trim() === '') return {};
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return new HttpError(400, 'Тело запроса не является корректным JSON');
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    return new HttpError(400, 'Тело запроса должно быть JSON-объектом');
  }
  return value;
}

const CONTENT_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.jpg': 'image/jpeg',
  '.webp': 'image/webp',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

export function contentTypeOf(file) {
  return CONTENT_TYPES[extname(file).toLowerCase()] || 'application/octet-stream';
}

/**
 * Resolves a URL path below `root`, or null when it would leave it (".." segments,
 * encoded slashes or NUL bytes).
 */
export function safeJoin(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0') || decoded.includes('\\')) return null;
  const base = resolve(root);
  const full = resolve(join(base, decoded));
  if (full !== base && !full.startsWith(base + sep)) return null;
  return full;
}

/** Streams a regular file; resolves false when there is none. */
export async function sendFile(req, res, file, headers = {}) {
  let info;
  try {
    info = await stat(file);
  } catch {
    return false;
  }
  if (!info.isFile()) return false;
  res.writeHead(200, {
    'Content-Type': contentTypeOf(file),
    'Content-Length': info.size,
    'X-Content-Type-Options': 'nosniff',
    ...headers,
  });
  if (req.method === 'HEAD') {
    res.end();
    return true;
  }
  const stream = createReadStream(file);
  stream.on('error', () => res.destroy());
  stream.pipe(res);
  return true;
}

/** Keeps a malformed request from reaching the handlers or crashing the process. */
export function guardServer(server) {
  server.on('clientError', (error, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  server.headersTimeout = 10_000;
  server.requestTimeout = 30_000;
  return server;
}

/** Listens on 127.0.0.1 and resolves with the port actually bound. */
export function listen(server, port, host) {
  return new Promise((resolvePromise, reject) => {
    const onError = (error) => reject(error);
    server.once('error', onError);
    server.listen(port, host, () => {
      server.off('error', onError);
      resolvePromise(server.address().port);
    });
  });
}

export function closeServer(server) {
  return new Promise((resolvePromise) => {
    if (!server.listening) {
      resolvePromise();
      return;
    }
    server.close(() => resolvePromise());
    server.closeAllConnections();
  });
}
