// What both servers check before any route: the request is addressed to this machine by its
// loopback name (a DNS-rebinding page sends its own name), it comes from no page or from a
// page on this machine (another site's page sends its origin), and a body is declared JSON
// (a form or a no-cors fetch can send only other types, without asking first).
import { HttpError } from './http.mjs';

const UNSAFE_HOST = 'Стенд отвечает только по адресам 127.0.0.1 и localhost';
const FOREIGN_ORIGIN = 'Запросы со страниц других сайтов стенд не принимает';
const NOT_JSON = 'Тело запроса должно иметь тип application/json';

function hostnameOf(url) {
  try {
    return new URL(url).hostname.toLowerCase();
  } catch {
    return null;
  }
}

function hasBody(req) {
  return Number(req.headers['content-length'] || 0) > 0 || req.headers['transfer-encoding'] !== undefined;
}

function isJsonType(contentType) {
  return contentType.split(';')[0].trim().toLowerCase() === 'application/json';
}

/**
 * A check for `settings` (see settings.mjs) that throws an HttpError for a request either
 * server must not act on. Any port passes: a proxy in front of a server has its own.
 */
export function createRequestGuard(settings) {
  const localNames = new Set(['127.0.0.1', 'localhost', settings.appHttpHost.toLowerCase()]);

  return function checkRequest(req) {
    const host = req.headers.host;
    if (!host || !localNames.has(hostnameOf(`http://${host}`))) throw new HttpError(421, UNSAFE_HOST);

    const origin = req.headers.origin;
    if (origin !== undefined && !localNames.has(hostnameOf(origin))) throw new HttpError(403, FOREIGN_ORIGIN);

    if (req.method === 'GET' || req.method === 'HEAD') return;
    const contentType = req.headers['content-type'];
    if (contentType === undefined ? hasBody(req) : !isJsonType(contentType)) throw new HttpError(415, NOT_JSON);
  };
}
