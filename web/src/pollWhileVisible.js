// Calls `ask` every `intervalMs` while the page is visible. Hidden (the window in the tray, say),
// it asks nothing; shown again, it asks once at once, so that nothing it shows is stale, and
// then at the same pace. Returns the function that stops it.
export default function pollWhileVisible(ask, intervalMs) {
  let timer = 0;
  const visible = () => document.visibilityState === 'visible';
  const begin = () => {
    timer = setInterval(ask, intervalMs);
  };

  function onVisibilityChange() {
    clearInterval(timer);
    timer = 0;
    if (!visible()) return;
    ask();
    begin();
  }

  if (visible()) begin();
  document.addEventListener('visibilitychange', onVisibilityChange);
  return () => {
    clearInterval(timer);
    document.removeEventListener('visibilitychange', onVisibilityChange);
  };
}
