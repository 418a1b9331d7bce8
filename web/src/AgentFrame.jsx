import BrandMark from './BrandMark.jsx';

// The agent page fills the content area; the cover hides its first paint until it settles.
export default function AgentFrame({ address, frameRef, ready, onLoad }) {
  return (
    <>
      <iframe key={address} ref={frameRef} className="znt" src={address} title="Zelvora agent" onLoad={onLoad} />
      {!ready && (
        <div className="boot-cover" role="status">
          <BrandMark />
          Загрузка агента…
        </div>
      )}
    </>
  );
}
