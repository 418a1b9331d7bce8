import { useLayoutEffect } from 'react';
import { BOOT_COVER_DELAY_MS, FRAME_START_LIMIT_MS, RETRY_MS } from './config.js';
import { AGENT_READY, isFromAgentFrame, messageTypeOf } from './frameMessages.js';

// Watches every agent frame put up until the agent's page is up in it: loaded, and signed by
// the integration script as the agent's page with its account row (an error body from the
// agent's origin cannot be read, and a cut page never shows the row). A frame that loads
// without that sign within RETRY_MS, or is not up within FRAME_START_LIMIT_MS of being put up
// (a load that never ends), is given up for a new one behind the boot cover. The cover lifts
// BOOT_COVER_DELAY_MS after the load of a page that is up, and only then. `onPageUp` runs as
// soon as the frame's script says so, before the frame's load: the account's data can go in then.
export default function useAgentFrameWatch(frameRef, frameKey, { setFrameReady, setFrameAttempt, setFrameFailing, onPageUp }) {
  // Set up in the commit that puts the frame in: its load may come before a later effect would run.
  useLayoutEffect(() => {
    setFrameReady(false);
    const frame = frameRef.current;
    if (!frameKey || !frame) {
      setFrameFailing(false);
      return undefined;
    }
    // A timer that fires after the clean-up belongs to a frame that has gone.
    let watching = true;
    let loaded = false;
    let signed = false;
    let step = 0;
    const deadline = setTimeout(() => watching && giveUp(), FRAME_START_LIMIT_MS);
    const after = (delay, action) => {
      clearTimeout(step);
      step = setTimeout(() => watching && action(), delay);
    };

    function giveUp() {
      clearTimeout(deadline);
      clearTimeout(step);
      setFrameFailing(true);
      setFrameAttempt((attempt) => attempt + 1);
    }

    function judge() {
      if (!loaded) return;
      if (!signed) {
        after(RETRY_MS, giveUp);
        return;
      }
      clearTimeout(deadline);
      after(BOOT_COVER_DELAY_MS, () => {
        setFrameFailing(false);
        setFrameReady(true);
      });
    }

    function onLoad() {
      loaded = true;
      judge();
    }

    function onMessage(event) {
      if (signed || messageTypeOf(event.data) !== AGENT_READY || !isFromAgentFrame(event, frame)) return;
      signed = true;
      onPageUp();
      judge();
    }

    frame.addEventListener('load', onLoad);
    window.addEventListener('message', onMessage);
    return () => {
      watching = false;
      clearTimeout(deadline);
      clearTimeout(step);
      frame.removeEventListener('load', onLoad);
      window.removeEventListener('message', onMessage);
    };
  }, [frameRef, frameKey, setFrameReady, setFrameAttempt, setFrameFailing, onPageUp]);
}
