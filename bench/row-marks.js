// Benchmark marks in the agent page, not part of the product: once the account row has been
// painted, and once it shows the e-mail, the page posts /__bench/row-painted and
// /__bench/row-email to its own server, whose request log gives the times. "Painted" is the
// first task after the animation frame that had the row: the frame has been drawn by then.
'use strict';
(() => {
  const email = document.currentScript.dataset.email;
  const sent = new Set();
  const afterPaint = (mark) => {
    if (sent.has(mark)) return;
    sent.add(mark);
    requestAnimationFrame(() => setTimeout(() => fetch(`/__bench/${mark}`, { method: 'POST', keepalive: true }), 0));
  };
  const check = () => {
    const row = document.querySelector('[data-zelvora-account]');
    if (!row) return;
    afterPaint('row-painted');
    if (row.querySelector('.zel-email')?.textContent !== email) return;
    afterPaint('row-email');
    observer.disconnect();
  };
  const observer = new MutationObserver(check);
  observer.observe(document, { childList: true, subtree: true, characterData: true });
})();
