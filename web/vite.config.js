// Builds the shell page into dist/ at the repository root. The stand's shared values
// (config/stand.json) reach the page as one compile-time object, so no address, account
// or token is written into the page's source.
import { readFileSync } from 'node:fs';

const stand = JSON.parse(readFileSync(new URL('../config/stand.json', import.meta.url), 'utf8'));

// Fills %GATEWAY_ORIGIN% in index.html: the favicon always comes from the gateway.
function standValuesInHtml() {
  return {
    name: 'zelvora-stand-values-in-html',
    transformIndexHtml: {
      order: 'pre',
      handler: (html) => html.replaceAll('%GATEWAY_ORIGIN%', stand.gatewayOrigin),
    },
  };
}

export default {
  base: './',
  define: {
    __ZELVORA_STAND__: JSON.stringify({
      gatewayOrigin: stand.gatewayOrigin,
      demoEmail: stand.demoEmail,
      demoPassword: stand.demoPassword,
      zntBindToken: stand.zntBindToken,
      appScheme: stand.appScheme,
      appHttpHost: stand.appHttpHost,
    }),
  },
  plugins: [standValuesInHtml()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./test/setup.js'],
    include: ['test/**/*.test.{js,jsx}'],
  },
};
