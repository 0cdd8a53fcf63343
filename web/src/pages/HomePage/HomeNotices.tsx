import { Link } from 'react-router';
import { homeTexts as t } from '../../i18n/home';
import { useModpackUpdateWatcher } from '../../shell/modpackWatcher';

interface HomeNoticesProps {
  offlineNotice: string | null;
  pageError: string | null;
}

// The page's own lines above the hero: the offline manifest, a failed refresh, a newer modpack.
export function HomeNotices({ offlineNotice, pageError }: HomeNoticesProps) {
  const watcher = useModpackUpdateWatcher();
  return (
    <>
      {offlineNotice && <div className="home-notice home-notice-amber">{offlineNotice}</div>}
      {pageError && (
        <div className="home-notice home-notice-danger" role="alert">
          {pageError}
        </div>
      )}
      {watcher.updateAvailable && (
        <Link to="/modpack" className="home-notice home-notice-gold">
          {t.modpackUpdate(watcher.latestVersion ?? '', watcher.currentVersion ?? '')}
        </Link>
      )}
    </>
  );
}
