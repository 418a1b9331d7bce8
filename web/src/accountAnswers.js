import { GatewayError, UNREADABLE_ANSWER_TEXT, gatewayRequest } from './gateway.js';

// The profile and limits calls. An answer whose fields have the wrong types fails like an
// unreadable one, so the page keeps its last good state instead of showing an empty one.
// Dates are not checked here: the date formatter reads any date that is no text as "—".
export function fetchProfile(token) {
  return gatewayRequest('/me', token).then((profile) => checked(profile, isProfile));
}

export function fetchLimits(token) {
  return gatewayRequest('/me/limits', token).then((limits) => checked(limits, isLimits));
}

function checked(answer, fits) {
  if (!fits(answer)) throw new GatewayError(UNREADABLE_ANSWER_TEXT, 200);
  return answer;
}

// A field the record may leave out (or send as null), but not send as something else.
function absentOr(value, type) {
  return value === undefined || value === null || typeof value === type;
}

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function isProfile(profile) {
  return absentOr(profile.email, 'string') && absentOr(profile.plan, 'string') && absentOr(profile.is_admin, 'boolean');
}

function isUsageWindow(usage) {
  return isRecord(usage) && typeof usage.id === 'string' && Number.isFinite(usage.left_pct);
}

function isFreeDay(freeDay) {
  return isRecord(freeDay) && absentOr(freeDay.active, 'boolean') && absentOr(freeDay.available, 'boolean');
}

export function isLimits(limits) {
  return Array.isArray(limits.windows) && limits.windows.every(isUsageWindow) && isFreeDay(limits.free_day);
}
