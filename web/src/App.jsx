import { useCallback, useEffect, useRef, useState } from 'react';
import AccountPanel from './AccountPanel.jsx';
import AgentFrame from './AgentFrame.jsx';
import SetupScreen from './SetupScreen.jsx';
import SignInScreen from './SignInScreen.jsx';
import { BOOT_COVER_DELAY_MS } from './config.js';
import { accountStateMessage, agentOriginOf, focusBackMessage, limitsMessage, profileMessage } from './frameMessages.js';
import { gatewayRequest, postJson } from './gateway.js';
import { INITIAL_PANEL_POSITION } from './panelPosition.js';
import { endSessionAtGateway, forgetStoredToken, readStoredToken, storeToken } from './session.js';
import useAgentSession from './useAgentSession.js';
import usePanelMessages from './usePanelMessages.js';

const ACTIVATION_FAILED = 'Не удалось активировать free day';

// The page's one stateful component: it holds the session and everything shown for it.
export default function App() {
  const [token, setToken] = useState(readStoredToken);
  const [profile, setProfile] = useState(null);
  const [limits, setLimits] = useState(null);
  const [runtime, setRuntime] = useState(null);
  const [panelOpen, setPanelOpen] = useState(false);
  const [panelPosition, setPanelPosition] = useState(INITIAL_PANEL_POSITION);
  const [panelTakesFocus, setPanelTakesFocus] = useState(false);
  const [freeDayError, setFreeDayError] = useState('');
  const [frameReady, setFrameReady] = useState(false);
  const frameRef = useRef(null);
  // A sign-in hands the focus to the agent page once it has loaded: the form that held it is gone.
  const focusFrameOnLoad = useRef(false);
  // Lets answers to the user's own requests see whether the session they belong to still holds.
  const tokenRef = useRef(token);
  const agentAddress = runtime?.znt_url || '';

  useEffect(() => {
    tokenRef.current = token;
  }, [token]);

  const dropSession = useCallback(() => {
    forgetStoredToken();
    setToken('');
  }, []);

  useAgentSession(token, { setProfile, setLimits, setRuntime, dropSession });
  usePanelMessages(frameRef, setPanelOpen, setPanelPosition, setPanelTakesFocus);

  // Posts only to the agent's own origin: whatever else a navigation puts into the frame
  // must not learn the user's e-mail and limits.
  const postToFrame = useCallback((message) => {
    const frame = frameRef.current;
    const origin = frame && agentOriginOf(frame.src, document.baseURI);
    if (origin) frame.contentWindow?.postMessage(message, origin);
  }, []);

  const postAccount = () => {
    postToFrame(profileMessage(profile));
    postToFrame(limitsMessage(profile, limits));
  };

  useEffect(postAccount, [profile, limits, runtime]);

  useEffect(() => {
    postToFrame(accountStateMessage(panelOpen));
  }, [panelOpen, postToFrame]);

  useEffect(() => {
    setFrameReady(false);
  }, [agentAddress]);

  // Refresh on opening only: a sign-in that finds the panel open is no opening. The answer is
  // kept once the panel has closed again, as long as the session that asked still holds.
  useEffect(() => {
    const session = tokenRef.current;
    if (!panelOpen || !session) return;
    gatewayRequest('/me/limits', session).then(
      (fresh) => tokenRef.current === session && setLimits(fresh),
      () => {},
    );
  }, [panelOpen]);

  function onFrameLoad(event) {
    postAccount();
    // A frame that has gone meanwhile (a sign-out, a new address) must not lift the cover
    // over the frame that replaced it.
    const loaded = event.currentTarget;
    if (focusFrameOnLoad.current && frameRef.current === loaded) {
      focusFrameOnLoad.current = false;
      // Whatever the user has focused meanwhile keeps the focus.
      if (!document.activeElement || document.activeElement === document.body) loaded.focus();
    }
    setTimeout(() => {
      if (frameRef.current === loaded) setFrameReady(true);
    }, BOOT_COVER_DELAY_MS);
  }

  // Focusing the frame focuses its page, not the element inside that had the focus.
  function giveFocusBack(element) {
    element.focus();
    if (element === frameRef.current) postToFrame(focusBackMessage());
  }

  function signIn(newToken) {
    focusFrameOnLoad.current = true;
    storeToken(newToken);
    setToken(newToken);
  }

  async function signOut() {
    await endSessionAtGateway(token);
    forgetStoredToken();
    setToken('');
    setProfile(null);
    setLimits(null);
    // The next session starts as the first did: its own runtime answer, a new frame, the cover.
    setRuntime(null);
  }

  async function activateFreeDay() {
    const stillSignedIn = () => tokenRef.current === token;
    setFreeDayError('');
    try {
      const answer = await postJson('/me/free-day', token);
      if (!stillSignedIn()) return;
      setLimits((held) => held && { ...held, free_day: answer.free_day });
      const fresh = await gatewayRequest('/me/limits', token);
      if (stillSignedIn()) setLimits(fresh);
    } catch (failure) {
      if (stillSignedIn()) setFreeDayError(failure?.message || ACTIVATION_FAILED);
    }
  }

  if (!token) return <SignInScreen onSignedIn={signIn} />;

  return (
    <div className="app">
      {panelOpen && (
        <AccountPanel
          position={panelPosition}
          token={token}
          profile={profile}
          limits={limits}
          freeDayError={freeDayError}
          takeFocus={panelTakesFocus}
          onGiveFocusBack={giveFocusBack}
          onClose={() => setPanelOpen(false)}
          onActivateFreeDay={activateFreeDay}
          onSignOut={signOut}
        />
      )}
      <main className="content">
        {agentAddress ? (
          <AgentFrame address={agentAddress} frameRef={frameRef} ready={frameReady} onLoad={onFrameLoad} />
        ) : (
          <SetupScreen email={profile?.email} onSignOut={signOut} />
        )}
      </main>
    </div>
  );
}
