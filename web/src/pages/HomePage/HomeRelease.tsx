import type { BootstrapManifest } from '../../api';
import { IconDownload } from '../../components/icons';
import { homeTexts as t } from '../../i18n/home';
import { formatDate } from '../../lib/format';
import type { UpdateCheckResult } from '../../native';

interface HomeReleaseProps {
  release: BootstrapManifest;
  appVersion: string;
  // The host offers a version newer than the running one.
  offered: UpdateCheckResult | null;
  installing: boolean;
  onInstall: () => void;
}

// The launcher's latest release, with the way to install it when the host offers it.
export function HomeRelease({ release, appVersion, offered, installing, onInstall }: HomeReleaseProps) {
  return (
    <div className={offered ? 'home-release home-release-offer' : 'home-release'}>
      <p>
        {t.release(release.version, formatDate(release.publishedAt))}
        {!offered && t.installed(appVersion)}
      </p>
      {offered?.critical && <p className="home-release-critical">{t.criticalRelease}</p>}
      {offered && (
        <button type="button" className="ou-btn ou-btn-primary ou-btn-sm" disabled={installing} onClick={onInstall}>
          <IconDownload size={14} />
          {installing ? t.installing : t.updateTo(offered.version ?? release.version)}
        </button>
      )}
    </div>
  );
}
