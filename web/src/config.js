// The stand's values, fixed at build time from config/stand.json (see vite.config.js).
/* global __ZELVORA_STAND__ */
const stand = __ZELVORA_STAND__;

export const GATEWAY_ORIGIN = stand.gatewayOrigin;
export const APP_ADDRESS = `${stand.gatewayOrigin}/app/`;
export const LOGO_ADDRESS = `${stand.gatewayOrigin}/static/logo.png`;
export const DEMO_EMAIL = stand.demoEmail;
export const DEMO_PASSWORD = stand.demoPassword;
export const ZNT_BIND_TOKEN = stand.zntBindToken;
// The desktop shell's embedded copy of this page is served under this scheme word, or over
// plain http under this host name; such a copy moves itself to the gateway.
export const APP_SCHEME = stand.appScheme;
export const APP_HTTP_HOST = stand.appHttpHost;

export const TOKEN_KEY = 'zel_token';
export const LIMITS_POLL_MS = 15000;
export const BOOT_COVER_DELAY_MS = 600;
// The longest an agent frame may take to come up before a new one replaces it.
export const FRAME_START_LIMIT_MS = 15000;
// How often a start-up that the gateway failed, or a session still waiting for its agent,
// asks again: the pace of the program's own page for a gateway that does not answer.
export const RETRY_MS = 3000;
