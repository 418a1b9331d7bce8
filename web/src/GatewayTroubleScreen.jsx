import BrandMark from './BrandMark.jsx';
import { GATEWAY_ORIGIN } from './config.js';

// Shown in place of the agent while the gateway fails the start-up calls without refusing the
// session: the user stays signed in and the page tries again by itself.
export default function GatewayTroubleScreen({ onSignOut }) {
  return (
    <section className="setup gateway-trouble" aria-labelledby="gateway-trouble-heading">
      <BrandMark />
      <h2 id="gateway-trouble-heading">Шлюз работает с ошибками</h2>
      <p role="alert">
        Шлюз по адресу {GATEWAY_ORIGIN} не отдал данные аккаунта. Zelvora повторяет запрос каждые 3 секунды
        и откроется сама, как только шлюз ответит.
      </p>
      <p className="muted">Вход сохранён: входить заново не придётся.</p>
      <p className="muted small">
        <button type="button" className="lp-link" onClick={onSignOut}>
          выйти
        </button>
      </p>
    </section>
  );
}
