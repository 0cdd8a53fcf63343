import { useEffect } from 'react';
import { fr } from '../i18n/fr';
import { showMainWindow } from '../native';

// The window is created hidden; it is shown as soon as the page has rendered once.
export function AppRoot() {
  useEffect(() => {
    showMainWindow().catch((error: unknown) => console.error('Unable to show the main window:', error));
  }, []);

  return (
    <main className="splash">
      <img className="splash-crest" src="/brand/orvex-logo-transparent.png" alt={fr.brandAlt} />
      <h1 className="splash-title">{fr.appTitle}</h1>
      <p className="splash-sub">{fr.appSubtitle}</p>
    </main>
  );
}
