import { LegalLinks } from '../../components/LegalLinks';
import { contactEmail } from '../../config/hosts';
import { wizardTexts as t } from '../../i18n/wizard';

interface PrivacyStepProps {
  terms: boolean;
  age: boolean;
  onTerms: (checked: boolean) => void;
  onAge: (checked: boolean) => void;
}

// What the launcher does with the player's data, and the two boxes that the rest waits for.
export function PrivacyStep({ terms, age, onTerms, onAge }: PrivacyStepProps) {
  return (
    <div className="wizard-content">
      <p>
        <strong>{t.privacyHeading}</strong>
        {t.privacyHeadingTail}
      </p>
      <ul className="wizard-points">
        <li>{t.privacyPoint1}</li>
        <li>
          {t.privacyPoint2[0]}
          <strong>{t.privacyPoint2[1]}</strong>
          {t.privacyPoint2[2]}
        </li>
        <li>
          <strong>{t.privacyPoint3[0]}</strong>
          {t.privacyPoint3[1]}
        </li>
        <li>
          {t.privacyPoint4[0]}
          <strong>{t.privacyPoint4[1]}</strong>
          {t.privacyPoint4[2]}
        </li>
      </ul>
      <LegalLinks className="wizard-links" />
      <label className={`wizard-box${terms ? ' checked' : ''}`}>
        <input type="checkbox" checked={terms} onChange={(e) => onTerms(e.target.checked)} />
        <span>
          {t.acceptTerms[0]}
          <strong>{t.acceptTerms[1]}</strong>
          {t.acceptTerms[2]}
          {t.acceptTerms[3]}
          <strong>{t.acceptTerms[4]}</strong>
          {t.acceptTerms[5]}
          <strong>{contactEmail}</strong>
          {t.acceptTerms[6]}
        </span>
      </label>
      <label className={`wizard-box${age ? ' checked' : ''}`}>
        <input type="checkbox" checked={age} onChange={(e) => onAge(e.target.checked)} />
        <span>
          {t.confirmAge[0]}
          <strong>{t.confirmAge[1]}</strong>
          {t.confirmAge[2]}
          <strong>{t.confirmAge[3]}</strong>
          {t.confirmAge[4]}
        </span>
      </label>
      {!(terms && age) && <p className="wizard-hint">{t.mustAccept}</p>}
    </div>
  );
}
