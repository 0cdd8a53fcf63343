import { Link } from 'react-router';
import { isNewerVersion } from '../../api';
import { isSignedIn } from '../../auth/accounts';
import { useAuthStore } from '../../auth/authStore';
import { PageHeader } from '../../components/PageHeader';
import { homeTexts as t } from '../../i18n/home';
import { LaunchModals, useLaunchAction } from '../../launch/useLaunchAction';
import { SyncModal } from '../../modpack/SyncModal';
import { useModpack, usePlatform } from '../../modpack/useModpack';
import { isDesktopHost } from '../../native';
import { useLauncherUpdate } from '../../shell/launcherUpdate';
import { useSettingsStore } from '../../stores/settingsStore';
import { HomeHero } from './HomeHero';
import { HomeNews } from './HomeNews';
import { HomeNotices } from './HomeNotices';
import { HomeRelease } from './HomeRelease';
import { HomeStatus } from './HomeStatus';
import { HomeTiles } from './HomeTiles';
import { homeSubtitle, launchTooltip, welcomeName } from './homeView';
import { SanctionNotice } from './SanctionNotice';
import { useHomeActions } from './useHomeActions';
import { useHomeData } from './useHomeData';
import { useLivePoll } from './useLivePoll';
import { useSanction } from './useSanction';
import './home.css';

export default function HomePage() {
  const auth = useAuthStore((s) => s.state);
  const deltaUpdates = useSettingsStore((s) => s.settings.general.deltaUpdates);
  const javaMaxMb = useSettingsStore((s) => s.settings.java.maxMemoryMb);
  const platform = usePlatform();
  const data = useHomeData();
  // The page's own refresh loads the manifest at mount; the modpack actions join once it has run, so
  // the manifest is not asked for twice (the sync button waits for that manifest anyway).
  const modpack = useModpack(data.firstLoadDone ? platform : null);
  const actions = useHomeActions({ manifest: data.manifest, modpack, manifestLoaded: data.manifestLoaded });
  const sanction = useSanction(auth);
  const launcherUpdate = useLauncherUpdate();
  const { system, server } = useLivePoll();
  const { manifest, loading, updateCheck } = data;

  // A critical update blocks the launch whichever check found it: the one of the page's opening, or
  // a later refresh of the page (the host's launch gate has recorded that one too).
  const offerUpdate = isDesktopHost() && updateCheck.available && isNewerVersion(updateCheck.version, data.appVersion);
  const critical =
    (launcherUpdate.available && launcherUpdate.critical) || (offerUpdate && updateCheck.critical === true);
  const launchAction = useLaunchAction(critical);
  const signedIn = isSignedIn(auth);
  const online = server?.online === true;

  return (
    <section className="page" data-page="home">
      <PageHeader
        eyebrow={`${t.welcome}${welcomeName(auth)}`}
        title={t.title}
        subtitle={homeSubtitle(loading, manifest, javaMaxMb, online)}
      />
      <SanctionNotice sanction={sanction} canAskFile={auth.mode === 'microsoft'} />
      <HomeNotices offlineNotice={data.offlineNotice} pageError={data.pageError} />
      <HomeHero
        manifest={manifest}
        server={server}
        deltaUpdates={deltaUpdates}
        launch={{
          allowed: signedIn && manifest !== null && !loading && !critical,
          busy: launchAction.launching,
          tooltip: launchTooltip({ critical, signedIn, loading, manifest }),
          run: () => void launchAction.launch(),
        }}
        verify={{ busy: actions.verifying, run: () => void actions.verify() }}
        repair={{ busy: actions.repairing, run: () => void actions.repair() }}
      />
      <HomeTiles manifest={manifest} server={server} system={system} />
      <div className="home-grid">
        <HomeNews news={data.news} />
        <HomeStatus
          manifest={manifest}
          system={system}
          onSync={() => void actions.synchronise()}
          release={
            data.release && (
              <HomeRelease
                release={data.release}
                appVersion={data.appVersion}
                offered={offerUpdate ? updateCheck : null}
                installing={actions.installing}
                onInstall={() => void actions.install()}
              />
            )
          }
        />
      </div>
      <Link to="/support" className="home-support">
        {t.support}
      </Link>
      <SyncModal open={actions.syncOpen} onClose={actions.closeSync} />
      <LaunchModals action={launchAction} />
    </section>
  );
}
