// Messages the page sends into the agent frame, and reads back from it.
export function profileMessage(profile) {
  return { type: 'zelvora-profile', email: profile?.email ?? '' };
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

// The agent's origin, as the frame resolves its address; null when it has none.
export function agentOriginOf(address, base) {
  try {
    const origin = new URL(address, base).origin;
    return origin === 'null' ? null : origin;
  } catch {
    return null;
  }
}

// Only plain objects carry a message; strings, null and arrays are no message at all.
export function messageTypeOf(data) {
  if (data === null || typeof data !== 'object' || Array.isArray(data)) return null;
  return typeof data.type === 'string' ? data.type : null;
}
