import BrandMark from './BrandMark.jsx';
import { textOf } from './displayText.js';

export default function SetupScreen({ email, onSignOut }) {
  return (
    <div className="setup">
      <BrandMark />
      <h2>ZNT ещё не запущен</h2>
      <p>Запустите локальный стенд командой в терминале:</p>
      <code>./start.sh</code>
      <p className="muted">Скрипт поднимет gateway и ZNT, после чего обновите это окно.</p>
      <p className="muted small">
        <span className="setup-email">{textOf(email)}</span>
        {' · '}
        <button type="button" className="lp-link" onClick={onSignOut}>
          выйти
        </button>
      </p>
    </div>
  );
}
