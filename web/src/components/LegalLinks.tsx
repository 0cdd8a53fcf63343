import { LEGAL_LINKS } from '../auth/legal';
import { authTexts } from '../i18n/fr';
import { openExternal } from '../native';

// The project's legal documents, each a button that opens it in the browser.
export function LegalLinks({ className }: { className: string }) {
  return (
    <div className={className}>
      {LEGAL_LINKS.map((link) => (
        <button key={link.key} type="button" className="ou-btn ou-btn-sm" onClick={() => openExternal(link.url)}>
          {link.label}
          {authTexts.legalArrow}
        </button>
      ))}
    </div>
  );
}
