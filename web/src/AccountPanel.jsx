import { useEffect, useId, useRef } from 'react';
import FreeDayBlock from './FreeDayBlock.jsx';
import LimitRow from './LimitRow.jsx';
import { GATEWAY_ORIGIN } from './config.js';
import { textOf } from './displayText.js';
import { formatDate } from './formatDate.js';
import { keyedWindows } from './limitsView.js';
import useDialogFocus, { keepTabInside, moveByArrows } from './useDialogFocus.js';

function initialOf(email) {
  const first = Array.from(textOf(email))[0];
  return first ? first.toUpperCase() : '?';
}

// A failed activation takes the focus, as screen readers announce what gets it.
function FreeDayError({ text }) {
  const ref = useRef(null);
  useEffect(() => {
    ref.current?.focus();
  }, [text]);
  return (
    <div ref={ref} className="error" role="alert" aria-label={text} tabIndex={-1}>
      {text}
    </div>
  );
}

export default function AccountPanel({
  position,
  token,
  profile,
  limits,
  freeDayError,
  takeFocus = false,
  onGiveFocusBack = (element) => element.focus(),
  onClose,
  onActivateFreeDay,
  onSignOut,
}) {
  const dialogRef = useRef(null);
  const whoId = useId();
  const linesId = useId();
  const captionId = useId();
  useDialogFocus(dialogRef, takeFocus, onGiveFocusBack);
  // The dialog's description is its lines themselves: WebKit leaves out a list's items when a
  // description names the list.
  const windowsShown = limits ? keyedWindows(limits.windows) : [];
  const lineIds = limits ? [...windowsShown.map(({ key }) => `${linesId}-${key}`), `${linesId}-free-day`] : [];
  const planLine = `Тариф ${textOf(profile?.plan, '…')} · до ${formatDate(profile?.period_end)}`;
  const onKeyDown = (event) => {
    keepTabInside(event);
    moveByArrows(event);
  };
  return (
    <div
      ref={dialogRef}
      className={takeFocus ? 'limits-panel keyboard-opened' : 'limits-panel'}
      role="dialog"
      aria-label="Аккаунт и лимиты"
      aria-describedby={[whoId, captionId, ...lineIds].join(' ')}
      tabIndex={-1}
      style={{ left: position.left, bottom: position.bottom }}
      onKeyDown={onKeyDown}
    >
      <div className="lp-head">
        <span className="lp-avatar">{initialOf(profile?.email)}</span>
        <div role="list" className="lp-who-list">
          <div
            id={whoId}
            className="lp-who"
            role="listitem"
            tabIndex={0}
            aria-label={`${profile ? textOf(profile.email) : '…'}, ${planLine}`}
            data-panel-line=""
          >
            <strong aria-hidden="true">{profile ? textOf(profile.email) : '…'}</strong>
            <span aria-hidden="true">{planLine}</span>
          </div>
        </div>
        <button type="button" className="lp-close" aria-label="Закрыть" onClick={onClose}>
          ×
        </button>
      </div>
      <p id={captionId} className="lp-caption">
        Лимиты · остаток
      </p>
      {limits ? (
        <>
          {windowsShown.length > 0 && (
            <div id={linesId} role="list" aria-labelledby={captionId}>
              {windowsShown.map(({ key, usage }) => (
                <LimitRow key={key} id={`${linesId}-${key}`} usage={usage} />
              ))}
            </div>
          )}
          <FreeDayBlock id={`${linesId}-free-day`} freeDay={limits.free_day ?? {}} onActivate={onActivateFreeDay} />
        </>
      ) : (
        <p className="lp-empty">Загрузка…</p>
      )}
      {limits && freeDayError && <FreeDayError text={freeDayError} />}
      <div className="lp-foot">
        <div className="lp-links">
          {profile?.is_admin === true && (
            <a href={`${GATEWAY_ORIGIN}/admin#token=${encodeURIComponent(token)}`} target="_blank" rel="noreferrer">
              Админка
            </a>
          )}
          <a href={`${GATEWAY_ORIGIN}/`} target="_blank" rel="noreferrer">
            Сайт
          </a>
          <button type="button" className="lp-link" onClick={onSignOut}>
            Выйти
          </button>
        </div>
      </div>
    </div>
  );
}
