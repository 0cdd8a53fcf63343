import { IconPlay } from '../../components/icons';
import { wizardTexts as t } from '../../i18n/wizard';

interface WizardButtonsProps {
  last: boolean;
  // On the privacy step the tutorial cannot be skipped.
  skipLocked: boolean;
  skipDisabled: boolean;
  continueDisabled: boolean;
  onSkip: () => void;
  onContinue: () => void;
}

export function WizardButtons({
  last,
  skipLocked,
  skipDisabled,
  continueDisabled,
  onSkip,
  onContinue,
}: WizardButtonsProps) {
  return (
    <div className="wizard-buttons">
      <button
        type="button"
        className="ou-btn ou-btn-ghost"
        disabled={skipDisabled}
        title={skipLocked ? t.skipLocked : undefined}
        onClick={onSkip}
      >
        {t.skip}
      </button>
      <button type="button" className="ou-btn ou-btn-primary" disabled={continueDisabled} onClick={onContinue}>
        {last ? (
          <>
            <IconPlay />
            {t.finish}
          </>
        ) : (
          t.continue
        )}
      </button>
    </div>
  );
}
