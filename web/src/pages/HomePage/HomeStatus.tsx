import type { ReactNode } from 'react';
import { Link } from 'react-router';
import { homeTexts as t } from '../../i18n/home';
import type { DetailedSystemInfo, ModpackManifest } from '../../native';
import { packSize } from './homeView';

interface HomeStatusProps {
  manifest: ModpackManifest | null;
  system: DetailedSystemInfo | null;
  // The launcher's release, between the figures and the buttons.
  release: ReactNode;
  onSync: () => void;
}

// The modpack's card: whether it can be synchronised, its size, the machine's memory.
export function HomeStatus({ manifest, system, release, onSync }: HomeStatusProps) {
  return (
    <div className="card home-status">
      <div className="home-card-head">
        <h2 className="home-card-title">{t.modpackStatus}</h2>
        {manifest && (
          <span className={manifest.pack.sourceAvailable ? 'tag forest' : 'tag crimson'}>
            {manifest.pack.sourceAvailable ? t.syncable : t.sourcesMissing}
          </span>
        )}
      </div>
      <p className="home-status-name">{manifest?.name ?? t.statusLoading}</p>
      <p className="muted">{t.files(manifest?.files.length ?? 0)}</p>
      <div className="progress" aria-hidden="true">
        <div className="progress-fill" style={{ width: manifest?.pack.sourceAvailable ? '100%' : '12%' }} />
      </div>
      <dl className="home-figures">
        <div>
          <dt>{t.totalSize}</dt>
          <dd>{packSize(manifest)}</dd>
        </div>
        <div>
          <dt>{t.systemRam}</dt>
          <dd>
            {system ? t.ram((system.availableRamMb / 1024).toFixed(1), (system.totalRamMb / 1024).toFixed(0)) : t.none}
          </dd>
        </div>
      </dl>
      {release}
      <div className="home-status-row">
        <Link to="/modpack" className="ou-btn ou-btn-ghost ou-btn-sm">
          {t.check}
        </Link>
        <button type="button" className="ou-btn ou-btn-primary ou-btn-sm" disabled={!manifest} onClick={onSync}>
          {t.sync}
        </button>
      </div>
    </div>
  );
}
