export const INITIAL_PANEL_POSITION = { left: 8, bottom: 86 };

// Puts the panel's left edge at the account row's left edge and its bottom edge 6 px above
// the row's top, kept on screen. The frame fills the window from its top-left corner, so the
// row's coordinates in the frame are the page's own. Gives null when the rectangle cannot
// place the panel (no rectangle, or coordinates that are no finite numbers).
export function panelPositionFor(rect, windowHeight) {
  if (!rect || typeof rect !== 'object') return null;
  if (!Number.isFinite(rect.x) || !Number.isFinite(rect.y)) return null;
  return {
    left: Math.max(8, Math.round(rect.x)),
    bottom: Math.max(56, windowHeight - Math.round(rect.y) + 6),
  };
}
