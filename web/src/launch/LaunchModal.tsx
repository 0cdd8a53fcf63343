import { BrandCrest } from '../components/Brand';
import { Modal } from '../components/Modal';
import { launchTexts } from '../i18n/launch';
import './launch.css';

interface LaunchModalProps {
  open: boolean;
  onClose: () => void;
  step: number;
  steps: readonly string[];
  onCancel?: () => void;
}

const inert = () => undefined;

// Blocking while the flow runs; "Annuler" only hides it, the flow goes on.
export function LaunchModal({ open, onClose, step, steps, onCancel }: LaunchModalProps) {
  const last = Math.max(0, steps.length - 1);
  const shown = Math.min(Math.max(step, 0), last);
  const fill = ((shown + 1) / Math.max(1, steps.length)) * 100;
  const label = steps[shown] ?? '';
  return (
    <Modal
      open={open}
      blocking
      onClose={inert}
      title={launchTexts.modalTitle}
      footer={
        <button type="button" className="ou-btn ou-btn-ghost" onClick={onCancel ?? onClose}>
          {launchTexts.cancel}
        </button>
      }
    >
      <div className="launch-modal">
        <BrandCrest size={100} glow className="launch-crest" />
        <p className="launch-heading">{launchTexts.modalHeading}</p>
        <p className="launch-step" aria-live="polite">
          {label}
        </p>
        <div
          className="progress"
          role="progressbar"
          aria-label={label}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={Math.round(fill)}
        >
          <div className="progress-fill" style={{ width: `${fill}%` }} />
        </div>
      </div>
    </Modal>
  );
}
