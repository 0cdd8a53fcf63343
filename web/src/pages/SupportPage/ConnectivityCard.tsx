import { IconRefresh } from '../../components/icons';
import { supportTexts as t } from '../../i18n/support';
import type { useProbes } from './useProbes';

// The backend's endpoints, each with its state and how long it took.
export function ConnectivityCard({ probes }: { probes: ReturnType<typeof useProbes> }) {
  const { rows, probing, runProbes } = probes;
  const anyPending = rows.length === 0 || rows.some((r) => r.status === 'pending');
  const allOk = rows.every((r) => r.status === 'ok');
  return (
    <section className="card support-card" aria-labelledby="support-connectivity">
      <div className="support-card-head">
        <h2 id="support-connectivity">{t.connectivityTitle}</h2>
        <button type="button" className="ou-btn ou-btn-sm" disabled={probing} onClick={() => void runProbes()}>
          <IconRefresh />
          {probing ? t.testing : t.retest}
        </button>
      </div>
      <ul className="support-probes">
        {rows.map((row) => (
          <li key={row.endpoint} className="support-probe" data-status={row.status}>
            <span className={`status-dot support-dot ${row.status}`} aria-hidden="true" />
            <span className="support-probe-text">
              <span className="support-probe-label">{row.label}</span>
              {row.detail && <span className="support-muted">{row.detail}</span>}
            </span>
            <span className="support-latency">
              {row.status === 'pending'
                ? t.pending
                : row.latencyMs === undefined
                  ? t.noLatency
                  : `${row.latencyMs}${t.ms}`}
            </span>
          </li>
        ))}
      </ul>
      {!anyPending && <p className="support-summary">{allOk ? t.allOk : t.someDown}</p>}
    </section>
  );
}
