import { useLayoutEffect } from 'react';

const CONTROLS = 'a[href], button, input, select, textarea, [tabindex]';

// Takes the focus into the dialog when asked (opened from the keyboard), and gives it back to
// whatever held it before when the dialog goes while holding it (`giveBack` does, given that
// element). A dialog closed by a press elsewhere leaves the focus where that press put it.
export default function useDialogFocus(dialogRef, takeFocus, giveBack) {
  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    const before = document.activeElement;
    if (takeFocus) dialog.focus();
    return () => {
      // Runs while the dialog is still in the document, so its focus can still be seen.
      const holdsFocus = dialog.contains(document.activeElement);
      if (holdsFocus && before instanceof HTMLElement && before !== dialog && before.isConnected) giveBack(before);
    };
    // The dialog takes the focus once, when it opens.
  }, []);
}

// Tab and Shift+Tab go round the dialog's controls while the focus is inside it.
export function keepTabInside(event) {
  if (event.key !== 'Tab') return;
  const dialog = event.currentTarget;
  const items = [...dialog.querySelectorAll(CONTROLS)].filter((item) => !item.disabled && item.tabIndex >= 0);
  const active = document.activeElement;
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  if (event.shiftKey && (active === first || active === dialog)) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && active === last) {
    event.preventDefault();
    first.focus();
  }
}

// Up and Down go from line to line of the dialog, and through its controls, as a screen
// reader's browse mode would in a browser that has one.
const LINES = '[data-panel-line], a[href], button';

export function moveByArrows(event) {
  if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp') return;
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  const dialog = event.currentTarget;
  const items = [...dialog.querySelectorAll(LINES)].filter((item) => !item.disabled);
  if (items.length === 0) return;
  const at = items.indexOf(document.activeElement);
  const step = event.key === 'ArrowDown' ? 1 : -1;
  const next = at === -1 ? (step === 1 ? 0 : items.length - 1) : at + step;
  if (next < 0 || next >= items.length) return;
  event.preventDefault();
  items[next].focus();
}
