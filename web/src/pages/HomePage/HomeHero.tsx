import { useId } from 'react';
import { Link } from 'react-router';
import type { ServerStatus } from '../../api';
import { BrandCrest } from '../../components/Brand';
import { IconPlay, IconRefresh, IconShield } from '../../components/icons';
import { homeTexts as t } from '../../i18n/home';
import type { ModpackManifest } from '../../native';
import { dash, packSize } from './homeView';

interface HomeHeroProps {
  manifest: ModpackManifest | null;
  server: ServerStatus | null;
  deltaUpdates: boolean;
  launch: { allowed: boolean; busy: boolean; tooltip: string; run: () => void };
  verify: { busy: boolean; run: () => void };
  repair: { busy: boolean; run: () => void };
}

// The pack's card: its name and state, the launch button and the two file actions.
export function HomeHero({ manifest, server, deltaUpdates, launch, verify, repair }: HomeHeroProps) {
  const tipId = useId();
  const online = server?.online === true;
  return (
    <div className="card home-hero">
      <div className="home-hero-main">
        <div className="home-tags">
          <span className={online ? 'tag forest dot' : 'tag crimson dot'}>{online ? t.tagOnline : t.tagOffline}</span>
          {manifest && <span className="tag">{manifest.name}</span>}
        </div>
        <h2 className="home-hero-title">{manifest?.name ?? t.heroFallbackName}</h2>
        <p className="home-hero-line">
          {t.heroLine(manifest?.files.length ?? 0, packSize(manifest), deltaUpdates)}
          {server && t.heroLatency(dash(server.ping))}
        </p>
        <div className="home-actions">
          <button
            type="button"
            className="ou-btn ou-btn-primary home-launch"
            disabled={!launch.allowed || launch.busy}
            title={launch.tooltip}
            aria-describedby={tipId}
            onClick={launch.run}
          >
            <IconPlay size={16} />
            {t.launch}
          </button>
          <span id={tipId} hidden>
            {launch.tooltip}
          </span>
          <button
            type="button"
            className="ou-btn ou-btn-ghost"
            disabled={!manifest || verify.busy}
            onClick={verify.run}
          >
            <IconShield size={16} />
            {verify.busy ? t.verifying : t.verify}
          </button>
          <button
            type="button"
            className="ou-btn ou-btn-ghost"
            disabled={!manifest || repair.busy}
            onClick={repair.run}
          >
            <IconRefresh size={16} />
            {repair.busy ? t.repairing : t.repair}
          </button>
          <Link to="/modpack" className="ou-btn ou-btn-ghost">
            {t.manage}
          </Link>
        </div>
      </div>
      <BrandCrest size={140} className="home-hero-crest" />
    </div>
  );
}
