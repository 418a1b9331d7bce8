// The one network seam of the tests: every fetch goes to a table of routes keyed
// "METHOD /path". A request that no route expects fails the test that made it.
import { vi } from 'vitest';

const GATEWAY = 'http://127.0.0.1:4000';
let unexpected = [];

// A route that answers with a fresh response each time (a body can be read only once).
export function answer(status, body) {
  const text = typeof body === 'string' ? body : JSON.stringify(body);
  return () => new Response(text, { status });
}

// A route whose answers the test releases by hand, to order them against other events.
export function deferred() {
  const waiting = [];
  const route = () => new Promise((resolve, reject) => waiting.push({ resolve, reject }));
  route.pending = () => waiting.length;
  route.answer = (status, body) => waiting.shift().resolve(answer(status, body)());
  route.fail = (error) => waiting.shift().reject(error);
  return route;
}

export const networkDown = () => Promise.reject(new TypeError('Failed to fetch'));

export function stubGateway(routes) {
  const calls = [];
  globalThis.fetch = vi.fn(async (url, init = {}) => {
    const method = init.method ?? 'GET';
    const path = String(url).startsWith(GATEWAY) ? String(url).slice(GATEWAY.length) : String(url);
    const call = { method, path, headers: new Headers(init.headers), body: init.body };
    calls.push(call);
    const route = routes[`${method} ${path}`];
    if (!route) {
      unexpected.push(`${method} ${path}`);
      throw new TypeError(`unexpected request ${method} ${path}`);
    }
    return route(init);
  });
  return {
    calls,
    callsTo: (key) => calls.filter((call) => `${call.method} ${call.path}` === key),
  };
}

export function takeUnexpectedRequests() {
  const seen = unexpected;
  unexpected = [];
  return seen;
}

// A gateway that takes the request and never answers: like a real fetch, the call ends only
// when the caller aborts it.
export function neverAnswers(init = {}) {
  return new Promise((_, reject) => {
    init.signal?.addEventListener('abort', () => reject(init.signal.reason), { once: true });
  });
}

// Headers arrive with the status, then the body stops: after the given text it either breaks
// off (the connection dropped) or, without an error, hangs until the caller aborts or cancels.
export function bodyStops(status, text, { breaks, headers } = {}) {
  return (init = {}) => {
    const body = new ReadableStream({
      start(controller) {
        controller.enqueue(new TextEncoder().encode(text));
        if (breaks) controller.error(new TypeError('network error'));
        else init.signal?.addEventListener('abort', () => controller.error(init.signal.reason), { once: true });
      },
    });
    return new Response(body, { status, headers });
  };
}
