// Messages the page sends into the agent frame, and reads back from it.
// The first profile a page in the frame hears also says whether the program restarted the window
// for a screen reader: only then does that page put back the text the user was typing.
export function profileMessage(profile, restartedForReader = false) {
  return { type: 'zelvora-profile', email: profile?.email ?? '', restartedForReader };
}

export function limitsMessage(profile, limits) {
  return { type: 'zelvora-limits', email: profile?.email ?? '', windows: limits?.windows ?? [] };
}

export function accountStateMessage(open) {
  return { type: 'zelvora-account-state', open };
}

// The panel closed holding the focus and gave it to the frame: the frame's page puts it back
// where it was inside.
export function focusBackMessage() {
  return { type: 'zelvora-account-focus' };
}

// The agent's page is shown: its first field takes the first focus that comes into it (the
// field the user was in, after a restart for a screen reader, which it then says).
export function focusPageMessage(restartedForReader = false) {
  return { type: 'zelvora-focus-page', restartedForReader };
}

// The agent's origin, as the frame resolves its address; null when it has none.
export function agentOriginOf(address, base) {
  try {
    const origin = new URL(address, base).origin;
    return origin === 'null' ? null : origin;
  } catch {
    return null;
  }
}

// Sent by the frame's integration script once the agent page's sidebar holds the account row:
// the page in the frame is the agent's and is up.
export const AGENT_READY = 'zelvora-agent-ready';

// True for a message from the agent frame's window while its document is on the agent's
// origin: whatever else a navigation puts into the frame keeps the same window object.
export function isFromAgentFrame(event, frame) {
  if (!frame || event.source !== frame.contentWindow) return false;
  const origin = agentOriginOf(frame.src, document.baseURI);
  return origin !== null && event.origin === origin;
}

// Only plain objects carry a message; strings, null and arrays are no message at all.
export function messageTypeOf(data) {
  if (data === null || typeof data !== 'object' || Array.isArray(data)) return null;
  return typeof data.type === 'string' ? data.type : null;
}
