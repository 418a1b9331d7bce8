// What the desktop program tells the page, and what the page tells it. In a plain browser
// neither is there and both do nothing.

// The program reloads the page when this sign does not come soon after a load: a script or
// style cut off on the way leaves a page that never starts. The program's own script in this
// document hears the event and tells the program; the page itself cannot reach the program.
export const STARTED_EVENT = 'zelvora-shell-started';

export function tellProgramStarted() {
  document.dispatchEvent(new Event(STARTED_EVENT));
}

// False only when the program found that its storage cannot keep the sign-in.
export function signInKept() {
  return window.zelvoraHost?.signInKept !== false;
}

// The program restarted the page for a screen reader that started later, and said so in the
// address. Read once, as the page starts; the mark then leaves the address.
const READER_RESTART = '#restarted-for-reader';

export function takeReaderRestartMark() {
  if (window.location.hash !== READER_RESTART) return false;
  window.history.replaceState(window.history.state, '', window.location.pathname + window.location.search);
  return true;
}
