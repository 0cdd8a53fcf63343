import { wizardTexts as t } from '../../i18n/wizard';
import { minimumFor, WIZARD_RAM_CHOICES } from './steps';

interface ChoiceProps<T> {
  value: T;
  onChoose: (value: T) => void;
}

export function LanguageStep({ value, onChoose }: ChoiceProps<string>) {
  return (
    <div className="wizard-content">
      <p>{t.languageText}</p>
      <div className="wizard-choices">
        {t.languages.map((l) => (
          <button
            key={l.value}
            type="button"
            className={`ou-btn wizard-choice${value === l.value ? ' active' : ''}`}
            aria-pressed={value === l.value}
            onClick={() => onChoose(l.value)}
          >
            {l.label}
          </button>
        ))}
      </div>
    </div>
  );
}

export function RamStep({ value, onChoose }: ChoiceProps<number>) {
  return (
    <div className="wizard-content">
      <p>{t.ramText}</p>
      <div className="wizard-ram">
        {WIZARD_RAM_CHOICES.map((choice) => (
          <button
            key={choice.value}
            type="button"
            className={`ou-btn wizard-choice${value === choice.value ? ' active' : ''}`}
            aria-pressed={value === choice.value}
            onClick={() => onChoose(choice.value)}
          >
            {choice.label}
            {choice.marked && <span className="wizard-mark">{t.recommended}</span>}
          </button>
        ))}
      </div>
      <p className="wizard-muted">{t.ramLine(minimumFor(value), value)}</p>
    </div>
  );
}
