import { APP_ADDRESS, APP_HTTP_HOST, APP_SCHEME } from './config.js';

// The embedded copy must never be the page the user works in: its storage and origin
// differ from the gateway's, so a session started there would be lost.
export function isEmbeddedCopy(location) {
  return location.protocol === `${APP_SCHEME}:` || location.hostname === APP_HTTP_HOST;
}

export function applyStartRule(location) {
  if (isEmbeddedCopy(location)) location.replace(APP_ADDRESS);
}
