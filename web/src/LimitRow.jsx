import { formatDate } from './formatDate.js';
import { UNKNOWN, barWidth, percentLabel, shareOf, toneFor, windowLabel } from './limitsView.js';

export default function LimitRow({ usage }) {
  const share = shareOf(usage.left_pct);
  return (
    <div className="limit-row">
      <div className="limit-head">
        <span>{windowLabel(usage.id)}</span>
        <strong>{share === null ? UNKNOWN : percentLabel(share)}</strong>
      </div>
      <div className="bar">
        {share === null ? (
          <div className="bar-fill" style={{ width: 0 }} />
        ) : (
          <div className={`bar-fill ${toneFor(share)}`} style={{ width: barWidth(share) }} />
        )}
      </div>
      <div className="limit-reset">сброс: {formatDate(usage.resets_at)}</div>
    </div>
  );
}
