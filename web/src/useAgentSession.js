import { useEffect } from 'react';
import { LIMITS_POLL_MS } from './config.js';
import { gatewayRequest } from './gateway.js';
import { bindAgent } from './session.js';

// Start-up of a signed-in session: profile, limits and runtime together, then the agent
// binding, and the limits poll for as long as the token holds. Answers that arrive after
// the token changed belong to a finished run and are dropped.
export default function useAgentSession(token, { setProfile, setLimits, setRuntime, dropSession }) {
  useEffect(() => {
    if (!token) return undefined;
    let current = true;

    Promise.all([
      gatewayRequest('/me', token),
      gatewayRequest('/me/limits', token),
      gatewayRequest('/app/runtime').catch(() => null),
    ]).then(
      async ([profile, limits, runtime]) => {
        if (!current) return;
        setProfile(profile);
        setLimits(limits);
        setRuntime(runtime);
        if (!runtime?.znt_url) return;
        try {
          const bound = await bindAgent(token);
          if (current && bound.runtime) setRuntime(bound.runtime);
        } catch {
          // The frame shows the runtime's address all the same.
        }
      },
      () => {
        // A token the gateway no longer takes, or no gateway at all: start again at sign-in.
        if (current) dropSession();
      },
    );

    const poll = setInterval(() => {
      gatewayRequest('/me/limits', token).then(
        (limits) => current && setLimits(limits),
        () => {},
      );
    }, LIMITS_POLL_MS);

    return () => {
      current = false;
      clearInterval(poll);
    };
  }, [token, setProfile, setLimits, setRuntime, dropSession]);
}
