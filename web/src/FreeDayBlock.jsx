import { formatDate } from './formatDate.js';

function stateText(freeDay) {
  if (freeDay.active) return `активен до ${formatDate(freeDay.expires_at)}`;
  if (freeDay.available) return 'раз в 7 дней снимает 5-часовое окно';
  return `доступен ${formatDate(freeDay.next_available_at)}`;
}

// The button follows the gateway's answer only; pressing it sets no state of its own.
export default function FreeDayBlock({ id, freeDay, onActivate }) {
  return (
    <div className="free-day">
      <div role="list" className="free-day-line">
        <div id={id} role="listitem" tabIndex={0} aria-label={`Free day: ${stateText(freeDay)}`} data-panel-line="">
          <strong aria-hidden="true">Free day</strong>
          <p aria-hidden="true">{stateText(freeDay)}</p>
        </div>
      </div>
      <button type="button" className="lp-btn" disabled={freeDay.available !== true} onClick={onActivate}>
        {freeDay.active ? 'Активен' : 'Включить'}
      </button>
    </div>
  );
}
