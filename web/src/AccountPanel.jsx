import { useRef } from 'react';
import FreeDayBlock from './FreeDayBlock.jsx';
import LimitRow from './LimitRow.jsx';
import { GATEWAY_ORIGIN } from './config.js';
import { textOf } from './displayText.js';
import { formatDate } from './formatDate.js';
import { keyedWindows } from './limitsView.js';
import useDialogFocus, { keepTabInside } from './useDialogFocus.js';

function initialOf(email) {
  const first = Array.from(textOf(email))[0];
  return first ? first.toUpperCase() : '?';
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
  useDialogFocus(dialogRef, takeFocus, onGiveFocusBack);
  return (
    <div
      ref={dialogRef}
      className={takeFocus ? 'limits-panel keyboard-opened' : 'limits-panel'}
      role="dialog"
      aria-label="Аккаунт и лимиты"
      tabIndex={-1}
      style={{ left: position.left, bottom: position.bottom }}
      onKeyDown={keepTabInside}
    >
      <div className="lp-head">
        <span className="lp-avatar">{initialOf(profile?.email)}</span>
        <div className="lp-who">
          <strong>{profile ? textOf(profile.email) : '…'}</strong>
          <span>
            {'Тариф '}
            {textOf(profile?.plan, '…')}
            {' · до '}
            {formatDate(profile?.period_end)}
          </span>
        </div>
        <button type="button" className="lp-close" aria-label="Закрыть" onClick={onClose}>
          ×
        </button>
      </div>
      <p className="lp-caption">Лимиты · остаток</p>
      {limits ? (
        <>
          {keyedWindows(limits.windows).map(({ key, usage }) => (
            <LimitRow key={key} usage={usage} />
          ))}
          <FreeDayBlock freeDay={limits.free_day ?? {}} onActivate={onActivateFreeDay} />
          {freeDayError && <div className="error">{freeDayError}</div>}
        </>
      ) : (
        <p className="lp-empty">Загрузка…</p>
      )}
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
