import { useCallback, useEffect, useRef, useState } from 'react';
import AccountPanel from './AccountPanel.jsx';
import AgentFrame from './AgentFrame.jsx';
import GatewayTroubleScreen from './GatewayTroubleScreen.jsx';
import SetupScreen from './SetupScreen.jsx';
import SignInScreen from './SignInScreen.jsx';
import { fetchLimits } from './accountAnswers.js';
import { accountStateMessage, agentOriginOf, focusBackMessage, focusPageMessage, limitsMessage, profileMessage } from './frameMessages.js';
import { postJson } from './gateway.js';
import { INITIAL_PANEL_POSITION } from './panelPosition.js';
import { takeReaderRestartMark, tellProgramStarted } from './programHost.js';
import { endSessionAtGateway, forgetStoredToken, readStoredToken, storeToken } from './session.js';
import useAgentFrameWatch from './useAgentFrameWatch.js';
import useAgentSession from './useAgentSession.js';
import usePanelMessages from './usePanelMessages.js';

const ACTIVATION_FAILED = 'Не удалось активировать free day';

// The page's one stateful component: it holds the session and everything shown for it.
export default function App() {
  const [token, setToken] = useState(readStoredToken);
  const [profile, setProfile] = useState(null);
  const [limits, setLimits] = useState(null);
  const [runtime, setRuntime] = useState(null);
  // The gateway failed the start-up without refusing the session; the start-up is retried.
  const [gatewayTrouble, setGatewayTrouble] = useState(false);
  const [panelOpen, setPanelOpen] = useState(false);
  const [panelPosition, setPanelPosition] = useState(INITIAL_PANEL_POSITION);
  const [panelTakesFocus, setPanelTakesFocus] = useState(false);
  const [freeDayError, setFreeDayError] = useState('');
  const [frameReady, setFrameReady] = useState(false);
  const [readyNote, setReadyNote] = useState(false);
  // Each new try at the agent's page is a new frame; failing says the last one did not come up.
  const [frameAttempt, setFrameAttempt] = useState(0);
  const [frameFailing, setFrameFailing] = useState(false);
  const frameRef = useRef(null);
  const coverRef = useRef(null);
  const noteRef = useRef(null);
  // The agent's page hears it with the focus it is first given: its field then says so.
  const restartedForReader = useRef(null);
  if (restartedForReader.current === null) restartedForReader.current = takeReaderRestartMark();
  // The frame's pages are told of that restart until one is up; any later page is not. A page
  // given up before then has put the text back in its field, which keeps it again for the next.
  const frameAfterRestart = useRef(restartedForReader.current);
  // Lets answers to the user's own requests see whether the session they belong to still holds.
  const tokenRef = useRef(token);
  const agentAddress = runtime?.znt_url || '';
  // Names the frame on screen: a new try or a new address makes a new frame element.
  const frameKey = agentAddress && token && !gatewayTrouble ? `${agentAddress}#${frameAttempt}` : '';

  useEffect(() => {
    tellProgramStarted();
  }, []);

  useEffect(() => {
    tokenRef.current = token;
  }, [token]);

  const dropSession = useCallback(() => {
    forgetStoredToken();
    setToken('');
  }, []);

  useAgentSession(token, { setProfile, setLimits, setRuntime, setGatewayTrouble, dropSession });
  usePanelMessages(frameRef, setPanelOpen, setPanelPosition, setPanelTakesFocus);

  // Posts only to the agent's own origin: whatever else a navigation puts into the frame
  // must not learn the user's e-mail and limits.
  const postToFrame = useCallback((message) => {
    const frame = frameRef.current;
    const origin = frame && agentOriginOf(frame.src, document.baseURI);
    if (origin) frame.contentWindow?.postMessage(message, origin);
  }, []);

  // The account's data as it is now, for whenever the frame's page can take it.
  const account = useRef({ profile, limits });
  account.current = { profile, limits };
  const postAccount = useCallback(() => {
    const { profile, limits } = account.current;
    postToFrame(profileMessage(profile, frameAfterRestart.current));
    postToFrame(limitsMessage(profile, limits));
  }, [postToFrame]);

  useEffect(postAccount, [profile, limits, runtime, postAccount]);
  // The page's script says it is up well before the frame's load on a long page: the row then
  // shows the account at once.
  useAgentFrameWatch(frameRef, frameKey, { setFrameReady, setFrameAttempt, setFrameFailing, onPageUp: postAccount });

  useEffect(() => {
    if (frameReady) frameAfterRestart.current = false;
  }, [frameReady]);

  useEffect(() => {
    postToFrame(accountStateMessage(panelOpen));
  }, [panelOpen, postToFrame]);

  // Refresh on opening only: a sign-in that finds the panel open is no opening. The answer is
  // kept once the panel has closed again, as long as the session that asked still holds.
  useEffect(() => {
    const session = tokenRef.current;
    if (!panelOpen || !session) return;
    fetchLimits(session).then(
      (fresh) => tokenRef.current === session && setLimits(fresh),
      () => {},
    );
  }, [panelOpen]);

  // Where nothing holds the focus (the sign-in form that held it has gone, or the window has just
  // opened), the cover takes it while it shows, and the ready note once the agent's page is up,
  // so that a screen reader has a place and hears what the window is doing. The page in the frame
  // is told it is shown: its first field takes the first focus that comes in. Whatever the user
  // has focused meanwhile keeps the focus.
  useEffect(() => {
    if (!frameKey) return;
    const nothingFocused = !document.activeElement || document.activeElement === document.body;
    if (!frameReady) {
      setReadyNote(false);
      if (nothingFocused) coverRef.current?.focus();
      return;
    }
    if (nothingFocused) setReadyNote(true);
    postToFrame(focusPageMessage(restartedForReader.current));
    restartedForReader.current = false;
  }, [frameKey, frameReady, postToFrame]);

  useEffect(() => {
    if (readyNote) noteRef.current?.focus();
  }, [readyNote]);

  function onFrameLoad() {
    postAccount();
  }

  // Focusing the frame focuses its page, not the element inside that had the focus.
  function giveFocusBack(element) {
    element.focus();
    if (element === frameRef.current) postToFrame(focusBackMessage());
  }

  function signIn(newToken) {
    // Text kept before the restart was typed in another session: it never comes back here.
    frameAfterRestart.current = false;
    storeToken(newToken);
    setToken(newToken);
  }

  // The session ends on this machine at once; the gateway hears of it afterwards, with the
  // token held only here, however long it takes to answer.
  function signOut() {
    const ending = token;
    frameAfterRestart.current = false;
    forgetStoredToken();
    setToken('');
    setProfile(null);
    setLimits(null);
    // The next session starts as the first did: its own runtime answer, a new frame, the cover.
    setRuntime(null);
    endSessionAtGateway(ending);
  }

  async function activateFreeDay() {
    const stillSignedIn = () => tokenRef.current === token;
    setFreeDayError('');
    try {
      const answer = await postJson('/me/free-day', token);
      if (!stillSignedIn()) return;
      setLimits((held) => held && { ...held, free_day: answer.free_day });
      const fresh = await fetchLimits(token);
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
        {gatewayTrouble ? (
          <GatewayTroubleScreen onSignOut={signOut} />
        ) : agentAddress ? (
          <AgentFrame
            address={agentAddress}
            frameKey={frameKey}
            frameRef={frameRef}
            coverRef={coverRef}
            noteRef={noteRef}
            ready={frameReady}
            note={readyNote}
            restarted={restartedForReader.current}
            failing={frameFailing}
            onLoad={onFrameLoad}
            onSignOut={signOut}
          />
        ) : (
          <SetupScreen email={profile?.email} onSignOut={signOut} />
        )}
      </main>
    </div>
  );
}
