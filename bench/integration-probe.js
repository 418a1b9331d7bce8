// Measuring probe of the integration benchmark, loaded by the benchmark page itself so that it
// works the same in every engine. It times every callback of an 80 ms timeout (the integration
// script's scheduled pass, apart from the layout the page had pending), and offers the measurements as window.bench.
'use strict';
(function () {
  const PASS_DELAY_MS = 80;
  const original = window.setTimeout;
  /** @type {number[]} */
  const passTimes = [];
  /** @type {number[]} */
  const pendingLayoutTimes = [];
  /** @type {Array<() => void>} */
  let waiting = [];
  /** Passes asked for that have not run yet. */
  let pending = 0;

  window.setTimeout = function (callback, delay, ...rest) {
    if (delay !== PASS_DELAY_MS || typeof callback !== 'function') return original.call(this, callback, delay, ...rest);
    pending += 1;
    return original.call(this, () => {
      pending -= 1;
      // Layout that the page's own changes left pending is the engine's work for the next frame
      // anyway: it is done first and counted apart, so that the pass is timed on its own.
      const layoutStart = performance.now();
      if (document.documentElement) document.documentElement.getBoundingClientRect();
      const start = performance.now();
      pendingLayoutTimes.push(start - layoutStart);
      callback();
      passTimes.push(performance.now() - start);
      const done = waiting;
      waiting = [];
      for (const resolve of done) resolve();
    }, delay);
  };

  function nextPass() {
    return new Promise((resolve) => waiting.push(resolve));
  }

  /** The smallest step the clock shows, so the reader knows what the figures can resolve. */
  function clockStep() {
    let step = Infinity;
    for (let i = 0; i < 200; i += 1) {
      const start = performance.now();
      let now = start;
      while (now === start) now = performance.now();
      step = Math.min(step, now - start);
    }
    return step;
  }

  /** One plain scan of the page's spans and divs: the yardstick the pass is held against. */
  function yardstick(runs) {
    const times = [];
    for (let i = 0; i < runs; i += 1) {
      const start = performance.now();
      let seen = 0;
      for (const element of document.querySelectorAll('span,div')) if (element.firstChild) seen += 1;
      times.push(performance.now() - start);
      if (seen < 0) throw new Error('unreachable'); // keeps the loop from being optimised away
    }
    return times;
  }

  /** Sends the account row its data and waits until the row shows it and the page is at rest. */
  async function showData(email, windows) {
    const message = new Promise((resolve) => window.addEventListener('message', resolve, { once: true }));
    window.postMessage({ type: 'zelvora-limits', email, windows }, '*');
    await message;
    const prefix = email.slice(0, 20);
    // The first data shows at once, later data a pass later; the rendering's own follow-up pass
    // then finds everything in place.
    while (pending > 0 || !document.querySelector('[data-zelvora-account]')?.getAttribute('data-sig')?.startsWith(prefix)) {
      await nextPass();
    }
  }

  const CHANGES = {
    // A change under the body that the pass has nothing to do about.
    rest: () => document.body.appendChild(document.createComment('tick')),
    // A new e-mail: the row renders anew.
    row: (i, email) => window.postMessage({ type: 'zelvora-profile', email: `${i}${email}` }, '*'),
  };

  /** Times `count` passes, each caused by one change of the given kind. */
  async function passes(kind, count, email) {
    const times = [];
    for (let i = 0; i < count; i += 1) {
      const pass = nextPass();
      CHANGES[kind](i, email);
      await pass;
      times.push(passTimes[passTimes.length - 1]);
    }
    return times;
  }

  /**
   * A stand-in reply streams into the conversation, one token per 60 Hz frame, for `seconds`: the
   * page changes every frame, so a pass runs every 80 ms. A timer paces the tokens rather than
   * animation frames, which a headless engine may deliver far more slowly (WebKitGTK under Xvfb
   * gives a few per second), so that both engines get the same stream. Returns what the passes
   * took of that time.
   */
  function stream(seconds) {
    const reply = document.getElementById('reply');
    const words = ['Конечно', ', ', 'вот ', 'ответ', ' на ', 'ваш ', 'вопрос', '. '];
    const firstPass = passTimes.length;
    return new Promise((resolve) => {
      const start = performance.now();
      let tokens = 0;
      let paragraph = reply.appendChild(document.createElement('p'));
      const token = () => {
        const now = performance.now();
        if (now - start >= seconds * 1000) {
          const sum = (times) => times.slice(firstPass).reduce((a, b) => a + b, 0);
          const passes = passTimes.length - firstPass;
          const sorted = passTimes.slice(firstPass).sort((a, b) => a - b);
          resolve({
            tokens, passes, passMs: sum(passTimes), medianMs: sorted[Math.floor(sorted.length / 2)],
            layoutMs: sum(pendingLayoutTimes), wallMs: now - start,
          });
          return;
        }
        tokens += 1;
        if (tokens % 40 === 0) paragraph = reply.appendChild(document.createElement('p'));
        paragraph.append(words[tokens % words.length]);
        // The next frame is due one frame after this one was, not one frame after it ran.
        original.call(window, token, Math.max(0, start + (tokens * 1000) / 60 - performance.now()));
      };
      token();
    });
  }

  const passCount = () => passTimes.length;

  window.bench = { clockStep, yardstick, showData, passes, stream, passCount };
})();
