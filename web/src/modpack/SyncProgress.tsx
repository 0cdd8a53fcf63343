import { memo, useRef, type CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import { useModpackStore } from '../stores/modpackStore';
import './sync.css';

// The catalogue key of each phase's text; a phase without one reads as preparing.
export const SYNC_PHASE_KEYS: Readonly<Record<string, string>> = {
  idle: 'sync.phase.idle',
  preparing: 'sync.phase.preparing',
  verifying: 'sync.phase.verifying',
  downloading: 'sync.phase.downloading',
  applying: 'sync.phase.applying',
  completed: 'sync.phase.completed',
  failed: 'sync.phase.failed',
};

const MIB = 1024 * 1024;
const NBSP = '\u00a0';

interface SyncProgressProps {
  showIdle?: boolean;
  style?: CSSProperties;
}

// Each of the five values it shows is its own subscription: a progress event re-renders this block
// only when one of them changes, and never the page around it.
export const SyncProgress = memo(function SyncProgress({ showIdle = false, style }: SyncProgressProps) {
  const { t } = useTranslation();
  const hasProgress = useModpackStore((s) => s.progress !== null);
  const percentage = useModpackStore((s) => s.progress?.percentage ?? 0);
  const speed = useModpackStore((s) => s.progress?.speed ?? 0);
  const remaining = useModpackStore((s) => s.progress?.remaining ?? 0);
  const status = useModpackStore((s) => s.status);

  const phase = hasProgress ? String(status) : 'preparing';
  const raw = hasProgress ? percentage : 0;
  // Within one phase the bar never goes back; a new phase may start lower.
  const kept = useRef({ phase, percentage: raw });
  if (kept.current.phase !== phase) kept.current = { phase, percentage: raw };
  else if (raw > kept.current.percentage) kept.current = { phase, percentage: raw };

  if (!hasProgress && !showIdle) return null;

  const value = phase === 'completed' ? 100 : Math.min(100, Math.max(0, kept.current.percentage));
  const shown = Math.round(value);
  const phaseText = t(SYNC_PHASE_KEYS[phase] ?? 'sync.phase.preparing');

  let detail = NBSP;
  if (phase === 'downloading' && speed > 0) {
    const speedText = t('sync.speed', { value: (speed / MIB).toFixed(1) });
    let timeText = '';
    if (Number.isFinite(remaining) && remaining > 0) {
      if (remaining < 60) timeText = t('sync.eta.seconds');
      else {
        const minutes = Math.ceil(remaining / 60);
        timeText =
          minutes < 60
            ? t('sync.eta.minutes', { minutes })
            : t('sync.eta.hours', { hours: Math.floor(minutes / 60), minutes: minutes % 60 });
      }
    }
    detail = [speedText, timeText].filter((part) => part !== '').join(' · ');
  }

  return (
    <div className="sync-progress" style={style} aria-live="polite">
      <div className="sync-progress-head">
        <span className={phase === 'failed' ? 'sync-progress-phase failed' : 'sync-progress-phase'}>{phaseText}</span>
        <span className="sync-progress-value mono">{`${shown}%`}</span>
      </div>
      <div
        className="progress"
        role="progressbar"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={shown}
        aria-label={phaseText}
      >
        <div className="progress-fill" style={{ width: `${value}%` }} />
      </div>
      <div className="sync-progress-detail faint">{detail}</div>
    </div>
  );
});
