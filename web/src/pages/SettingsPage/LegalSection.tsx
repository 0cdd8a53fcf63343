import { LegalLinks } from '../../components/LegalLinks';
import { contactEmail } from '../../config/hosts';
import { settingsTexts as t } from '../../i18n/settings';

// The legal documents, the contact for the player's rights and the accepted version.
export function LegalSection({ acceptedVersion }: { acceptedVersion: string | null | undefined }) {
  return (
    <section className="card settings-section" aria-labelledby="settings-legal">
      <h2 id="settings-legal">{t.legal}</h2>
      <p className="settings-muted">
        {t.legalText}
        <strong>{contactEmail}</strong>
        {t.legalEnd}
      </p>
      <LegalLinks className="settings-buttons" />
      <p className="settings-muted">{acceptedVersion ? t.accepted(acceptedVersion) : t.acceptedUnknown}</p>
    </section>
  );
}
