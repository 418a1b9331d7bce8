import { useEffect } from 'react';
import { LIMITS_POLL_MS, RETRY_MS } from './config.js';
import { fetchLimits, fetchProfile } from './accountAnswers.js';
import { gatewayRequest, isSessionRefused } from './gateway.js';
import pollWhileVisible from './pollWhileVisible.js';
import { bindAgent } from './session.js';

// Start-up of a signed-in session: profile, limits and runtime together, then the agent
// binding, and the limits poll for as long as the token holds (while the page is visible). Only the gateway's own word
// (401, 403) ends the session; any other failure is the gateway's trouble, shown as such and
// tried again every RETRY_MS. Without an agent the runtime is asked for again at the same pace,
// so the frame comes up once the agent runs. Answers that arrive after the token changed
// belong to a finished run and are dropped.
export default function useAgentSession(token, { setProfile, setLimits, setRuntime, setGatewayTrouble, dropSession }) {
  useEffect(() => {
    if (!token) return undefined;
    let current = true;
    let retry = 0;
    const later = (step) => {
      retry = setTimeout(step, RETRY_MS);
    };

    async function bind() {
      try {
        const bound = await bindAgent(token);
        if (current && bound.runtime) setRuntime(bound.runtime);
      } catch {
        // The frame shows the runtime's address all the same.
      }
    }

    async function start() {
      let answers;
      try {
        answers = await Promise.all([
          fetchProfile(token),
          fetchLimits(token),
          gatewayRequest('/app/runtime').catch(() => null),
        ]);
      } catch (failure) {
        if (!current) return;
        if (isSessionRefused(failure)) {
          dropSession();
        } else {
          setGatewayTrouble(true);
          later(start);
        }
        return;
      }
      if (!current) return;
      const [profile, limits, runtime] = answers;
      setGatewayTrouble(false);
      setProfile(profile);
      setLimits(limits);
      setRuntime(runtime);
      if (runtime?.znt_url) await bind();
      else later(askForAgent);
    }

    async function askForAgent() {
      const runtime = await gatewayRequest('/app/runtime').catch(() => null);
      if (!current) return;
      if (!runtime?.znt_url) {
        later(askForAgent);
        return;
      }
      setRuntime(runtime);
      await bind();
    }

    start();

    const stopPoll = pollWhileVisible(() => {
      fetchLimits(token).then(
        (limits) => current && setLimits(limits),
        () => {},
      );
    }, LIMITS_POLL_MS);

    return () => {
      current = false;
      clearTimeout(retry);
      stopPoll();
      setGatewayTrouble(false);
    };
  }, [token, setProfile, setLimits, setRuntime, setGatewayTrouble, dropSession]);
}
