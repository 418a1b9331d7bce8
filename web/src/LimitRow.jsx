import { formatDate } from './formatDate.js';
import { percentLabel, toneFor, windowLabel } from './limitsView.js';

export default function LimitRow({ usage }) {
  return (
    <div className="limit-row">
      <div className="limit-head">
        <span>{windowLabel(usage.id)}</span>
        <strong>{percentLabel(usage.left_pct)}</strong>
      </div>
      <div className="bar">
        <div className={`bar-fill ${toneFor(usage.left_pct)}`} style={{ width: `${usage.left_pct}%` }} />
      </div>
      <div className="limit-reset">сброс: {formatDate(usage.resets_at)}</div>
    </div>
  );
}
