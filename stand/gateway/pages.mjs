// The gateway's pages: the site, the admin page, the logo and the built shell page from dist/.
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { STAND_DIR } from '../lib/settings.mjs';
import { safeJoin, sendFile, sendJson, sendText } from '../lib/http.mjs';

const PAGES = join(STAND_DIR, 'gateway', 'pages');
const notFound = (res) => sendJson(res, 404, { message: 'Не найдено' });
// No page may frame the gateway's: a framed shell page would come up signed in under a
// stranger's page.
const NO_FRAMING = { 'Content-Security-Policy': "frame-ancestors 'none'", 'X-Frame-Options': 'DENY' };
const ADMIN_HEADERS = {
  'Cache-Control': 'no-store',
  'Content-Security-Policy': "default-src 'self'; style-src 'self' 'unsafe-inline'; frame-ancestors 'none'",
  'Referrer-Policy': 'no-referrer',
};

async function serveApp(req, res, path, distDir) {
  if (!existsSync(join(distDir, 'index.html'))) {
    sendText(res, 503, 'Страница приложения ещё не собрана: выполните tools/build.sh (сборка web/ в dist/).\n');
    return;
  }
  const rest = path.slice('/app/'.length);
  const file = rest === '' ? join(distDir, 'index.html') : safeJoin(distDir, rest);
  if (!file) {
    notFound(res);
    return;
  }
  // Hashed assets never change under their name; the index must always be fresh.
  const cache = rest.startsWith('assets/') ? 'public, max-age=31536000, immutable' : 'no-cache';
  if (!(await sendFile(req, res, file, { 'Cache-Control': cache }))) notFound(res);
}

/** Answers a GET or HEAD for a page; resolves false when the path is no page. */
export async function servePage(req, res, path, settings) {
  for (const [name, value] of Object.entries(NO_FRAMING)) res.setHeader(name, value);
  if (path === '/') return sendFile(req, res, join(PAGES, 'site.html'), { 'Cache-Control': 'no-cache' });
  if (path === '/admin') return sendFile(req, res, join(PAGES, 'admin.html'), ADMIN_HEADERS);
  if (path === '/admin.js') return sendFile(req, res, join(PAGES, 'admin.js'), ADMIN_HEADERS);
  if (path === '/static/logo.png') {
    if (!(await sendFile(req, res, settings.logoFile, { 'Cache-Control': 'no-cache' }))) notFound(res);
    return true;
  }
  if (path === '/app') {
    res.writeHead(301, { Location: '/app/', 'Content-Length': 0 });
    res.end();
    return true;
  }
  if (path.startsWith('/app/')) {
    await serveApp(req, res, path, settings.distDir);
    return true;
  }
  return false;
}
