import { useEffect } from 'react';
import { isFromAgentFrame, messageTypeOf } from './frameMessages.js';
import { panelPositionFor } from './panelPosition.js';

// Opens, moves and closes the account panel on the frame's requests. Only the agent's page in
// the agent frame and this page itself (the hot key of the injected script) may drive the
// panel; any other window that can post here, or another site's page in the frame, is ignored.
export default function usePanelMessages(frameRef, setPanelOpen, setPanelPosition, setPanelTakesFocus) {
  useEffect(() => {
    function onMessage(event) {
      if (event.source !== window && !isFromAgentFrame(event, frameRef.current)) return;
      const data = event.data;
      switch (messageTypeOf(data)) {
        case 'zelvora-account':
          setPanelTakesFocus(data.keyboard === true);
          setPanelOpen(true);
          break;
        case 'zelvora-account-toggle': {
          const position = panelPositionFor(data.rect, window.innerHeight);
          if (position) setPanelPosition(position);
          // Opened from the keyboard, the panel takes the focus; opened by a click, it takes none.
          setPanelTakesFocus(data.keyboard === true);
          setPanelOpen((open) => !open);
          break;
        }
        case 'zelvora-dismiss':
          setPanelOpen(false);
          break;
        default:
      }
    }
    function onKeyDown(event) {
      if (event.key === 'Escape') setPanelOpen(false);
    }
    function onResize() {
      setPanelOpen(false);
    }

    window.addEventListener('message', onMessage);
    window.addEventListener('keydown', onKeyDown);
    window.addEventListener('resize', onResize);
    return () => {
      window.removeEventListener('message', onMessage);
      window.removeEventListener('keydown', onKeyDown);
      window.removeEventListener('resize', onResize);
    };
  }, [frameRef, setPanelOpen, setPanelPosition, setPanelTakesFocus]);
}
