import BrandMark from './BrandMark.jsx';

const LOADING = 'Загрузка агента…';
const NOT_ANSWERING = 'Агент не отвечает, пробуем снова';
const RESTARTED = 'Страница перезапущена для программы чтения с экрана.';
export const READY = 'Агент готов. Tab — поле сообщения.';

// The agent page fills the content area; the cover hides it until it is up. While the agent's
// page does not come, the cover says so and offers the sign-out. The cover can hold the focus, so
// that a screen reader has a place to be and says what the window is doing.
// After a restart for a screen reader that started later, the cover says why the page came anew.
// Once the page is up, a note that holds the focus says so and where the first Tab goes: the
// frame, whose script takes that Tab to the message box. Once the focus has left it, it fades but
// stays in the document: taking it out changes the objects around the frame, and Orca 43 then
// takes everything in the agent's page for the objects of a program that has gone.
export default function AgentFrame({ address, frameKey, frameRef, coverRef, noteRef, ready, note, failing, restarted, onLoad, onSignOut }) {
  const said = [LOADING, restarted && RESTARTED, failing && NOT_ANSWERING].filter(Boolean).join(' ');
  return (
    <>
      {ready && note && (
        <p ref={noteRef} className="ready-note" role="status" tabIndex={-1} aria-label={READY}>
          {READY}
        </p>
      )}
      <iframe
        key={frameKey}
        ref={frameRef}
        className="znt"
        src={address}
        title="Zelvora agent"
        role="document"
        onLoad={onLoad}
      />
      {!ready && (
        <div
          ref={coverRef}
          className="boot-cover"
          role="status"
          tabIndex={-1}
          aria-label={said}
        >
          <BrandMark />
          {LOADING}
          {restarted && <p className="boot-retry">{RESTARTED}</p>}
          {failing && (
            <p className="boot-retry">
              {NOT_ANSWERING}
              {' · '}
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
