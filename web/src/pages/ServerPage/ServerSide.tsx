import { Link } from 'react-router';
import { serverTexts as t } from '../../i18n/server';
import type { ModpackManifest } from '../../native';
import { present } from './serverView';

// How the launcher joins the server, and the mod loader it runs.
export function ServerSide({ manifest }: { manifest: ModpackManifest | null }) {
  return (
    <div className="server-side">
      <section className="card server-card" aria-labelledby="server-secure">
        <h2 id="server-secure" className="card-title">
          {t.secureTitle}
        </h2>
        <p>{t.secureLead}</p>
        <p className="server-muted">{t.secureText}</p>
        <div className="server-tags">
          <span className="tag">{t.tagAuto}</span>
          <span className="tag">{t.tagModpack}</span>
          {manifest && <span className="tag">{manifest.name || t.tagFallback}</span>}
        </div>
        <Link className="ou-btn ou-btn-primary server-full" to="/home">
          {t.launchFromHome}
        </Link>
      </section>

      <section className="card server-card" aria-labelledby="server-loader">
        <h2 id="server-loader" className="card-title">
          {t.loaderTitle}
        </h2>
        <p className="server-loader">
          {manifest ? (manifest.modLoader?.type === 'forge' ? t.forge : present(manifest.modLoader?.type)) : t.none}
        </p>
        <p className="server-muted">
          {manifest ? t.loaderMods(manifest.name, present(manifest.pack?.expectedModsCount)) : t.loading}
        </p>
        <div className="server-tags">
          <span className="tag">{t.tagCompatible}</span>
          <span className="tag">{t.tagIntegrity}</span>
        </div>
      </section>
    </div>
  );
}
