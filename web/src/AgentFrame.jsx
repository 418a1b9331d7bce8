import BrandMark from './BrandMark.jsx';

// The agent page fills the content area; the cover hides it until it is up. While the agent's
// page does not come, the cover says so and offers the sign-out.
export default function AgentFrame({ address, frameKey, frameRef, ready, failing, onLoad, onSignOut }) {
  return (
    <>
      <iframe
        key={frameKey}
        ref={frameRef}
        className="znt"
        src={address}
        title="Zelvora agent"
        onLoad={onLoad}
      />
      {!ready && (
        <div className="boot-cover" role="status">
          <BrandMark />
          Загрузка агента…
          {failing && (
            <p className="boot-retry">
              Агент не отвечает, пробуем снова{' · '}
              <button type="button" className="lp-link" onClick={onSignOut}>
                выйти
              </button>
            </p>
          )}
        </div>
      )}
    </>
  );
}
