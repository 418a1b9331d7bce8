import FreeDayBlock from './FreeDayBlock.jsx';
import LimitRow from './LimitRow.jsx';
import { GATEWAY_ORIGIN } from './config.js';
import { formatDate } from './formatDate.js';

function initialOf(email) {
  const first = Array.from(email ?? '')[0];
  return first ? first.toUpperCase() : '?';
}

export default function AccountPanel({ position, token, profile, limits, freeDayError, onClose, onActivateFreeDay, onSignOut }) {
  return (
    <div
      className="limits-panel"
      role="dialog"
      aria-label="Аккаунт и лимиты"
      style={{ left: position.left, bottom: position.bottom }}
    >
      <div className="lp-head">
        <span className="lp-avatar">{initialOf(profile?.email)}</span>
        <div className="lp-who">
          <strong>{profile ? profile.email : '…'}</strong>
          <span>
            {'Тариф '}
            {profile?.plan ?? '…'}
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
          {(limits.windows ?? []).map((usage) => (
            <LimitRow key={usage.id} usage={usage} />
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
