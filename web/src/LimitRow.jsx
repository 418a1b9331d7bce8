import { formatDate } from './formatDate.js';
import { UNKNOWN, barWidth, percentLabel, shareOf, toneFor, windowLabel } from './limitsView.js';

// One line of the panel: the name says what the row shows, for arrows and Tab alike.
export default function LimitRow({ id, usage }) {
  const share = shareOf(usage.left_pct);
  const name = `${windowLabel(usage.id)}: ${share === null ? UNKNOWN : percentLabel(share)}, сброс: ${formatDate(usage.resets_at)}`;
  return (
    <div id={id} className="limit-row" role="listitem" tabIndex={0} aria-label={name} data-panel-line="">
      <div className="limit-head" aria-hidden="true">
        <span>{windowLabel(usage.id)}</span>
        <strong>{share === null ? UNKNOWN : percentLabel(share)}</strong>
      </div>
      <div className="bar" aria-hidden="true">
        {share === null ? (
          <div className="bar-fill" style={{ width: 0 }} />
        ) : (
          <div className={`bar-fill ${toneFor(share)}`} style={{ width: barWidth(share) }} />
        )}
      </div>
      <div className="limit-reset" aria-hidden="true">сброс: {formatDate(usage.resets_at)}</div>
    </div>
  );
}
