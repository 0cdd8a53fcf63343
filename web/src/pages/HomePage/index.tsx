import { useCallback, useEffect, useId, useMemo, useRef, useState } from 'react';
import { Link } from 'react-router';
import {
  fetchLauncherRelease,
  fetchMySanctions,
  fetchNews,
  fetchSanctionStatusOrNull,
  isNewerVersion,
  type BootstrapManifest,
  type NewsArticle,
  type SanctionFile,
  type SanctionStatus,
} from '../../api';
import { errorText } from '../../lib/errorText';
import { isSignedIn } from '../../auth/accounts';
import { useAuthStore } from '../../auth/authStore';
import { BrandCrest } from '../../components/Brand';
import { IconDownload, IconPlay, IconRefresh, IconShield } from '../../components/icons';
import { notify } from '../../components/notices';
import { homeTexts as t } from '../../i18n/home';
import { formatDate, formatDateTime, formatDayMonth } from '../../lib/format';
import { LaunchModals, useLaunchAction } from '../../launch/useLaunchAction';
import {
  appPaths,
  detectPlatform,
  formatBytes,
  loadManifest,
  repairModpack,
  resolveInstallPath,
  verifyModpack,
} from '../../modpack/native';
import { SyncModal } from '../../modpack/SyncModal';
import { useModpack, usePlatform } from '../../modpack/useModpack';
import { checkForUpdate, gameService, installUpdate, isDesktopHost, type ModpackManifest, type UpdateCheckResult } from '../../native';
import { useLauncherUpdate } from '../../shell/launcherUpdate';
import { useModpackUpdateWatcher } from '../../shell/modpackWatcher';
import { appVersion as hostAppVersion } from '../../shell/windowControls';
import { useModpackStore } from '../../stores/modpackStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { useLivePoll } from './useLivePoll';
import { PageHeader } from '../../components/PageHeader';
import { StatTile } from '../../components/StatTile';
import { htmlToText } from '../../lib/htmlText';
import './home.css';

export const HOME_REFRESH_MS = 120_000;
const EXCERPT_CHARS = 140;
const NEWS_SHOWN = 4;
const BUILD_VERSION = '2.0.10';

const noUpdate: UpdateCheckResult = { available: false, size: 0, critical: false };

// The host refuses a sync or repair while the game runs; a check that fails counts as not running.
function gameRunning(): Promise<boolean> {
  return gameService.isMinecraftRunning().then(
    (running) => running === true,
    () => false,
  );
}

function modCount(manifest: ModpackManifest): number {
  return manifest.files.filter((f) => f.path.startsWith('mods/') && f.path.endsWith('.jar')).length;
}

function dash(value: number | string | null | undefined): string {
  return value === null || value === undefined || value === '' ? t.none : String(value);
}

function NewsItem({ article }: { article: NewsArticle }) {
  const meta = `${formatDayMonth(article.publishedAt).toUpperCase()} · ${(article.category ?? '').toUpperCase()}`;
  return (
    <li>
      <Link to="/news" className="home-news-item">
        {article.imageUrl ? (
          <img className="home-news-thumb" src={article.imageUrl} alt="" loading="lazy" />
        ) : (
          <span className="home-news-thumb" aria-hidden="true" />
        )}
        <span className="home-news-text">
          <span className="home-news-meta">{meta}</span>
          <span className="home-news-title">{article.title}</span>
          <span className="home-news-excerpt">{`${htmlToText(article.content).slice(0, EXCERPT_CHARS)}…`}</span>
        </span>
      </Link>
    </li>
  );
}

export default function HomePage() {
  const auth = useAuthStore((s) => s.state);
  const deltaUpdates = useSettingsStore((s) => s.settings.general.deltaUpdates);
  const installRoot = useSettingsStore((s) => s.settings.general.installRoot);
  const javaMaxMb = useSettingsStore((s) => s.settings.java.maxMemoryMb);
  const platform = usePlatform();
  // The page's own refresh loads the manifest at mount; the modpack actions join once it has run, so
  // the manifest is not asked for twice (the sync button waits for that manifest anyway).
  const [firstLoadDone, setFirstLoadDone] = useState(false);
  const modpack = useModpack(firstLoadDone ? platform : null);
  const launcherUpdate = useLauncherUpdate();
  const watcher = useModpackUpdateWatcher();
  const { system, server } = useLivePoll();
  const tipId = useId();

  const [manifest, setManifest] = useState<ModpackManifest | null>(null);
  const [news, setNews] = useState<NewsArticle[]>([]);
  const [release, setRelease] = useState<BootstrapManifest | null>(null);
  const [updateCheck, setUpdateCheck] = useState<UpdateCheckResult>(noUpdate);
  const [appVersion, setAppVersion] = useState(BUILD_VERSION);
  const [pageError, setPageError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [offlineNotice, setOfflineNotice] = useState<string | null>(null);
  const [sanction, setSanction] = useState<SanctionStatus | null>(null);
  const [sanctionFile, setSanctionFile] = useState<SanctionFile | null>(null);
  const [verifying, setVerifying] = useState(false);
  const [repairing, setRepairing] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [loadingFile, setLoadingFile] = useState(false);
  const [syncOpen, setSyncOpen] = useState(false);

  // A critical update blocks the launch whichever check found it: the one of the page's opening, or
  // a later refresh of the page (the host's launch gate has recorded that one too).
  const offerUpdate = isDesktopHost() && updateCheck.available && isNewerVersion(updateCheck.version, appVersion);
  const critical = (launcherUpdate.available && launcherUpdate.critical) || (offerUpdate && updateCheck.critical === true);
  const launchAction = useLaunchAction(critical);

  // The install root of the last render: the actions below resolve with it.
  const rootOfRender = useRef(installRoot);
  rootOfRender.current = installRoot;

  const refresh = useCallback(async () => {
    setPageError(null);
    setLoading(true);
    try {
      const detected = await detectPlatform();
      const [articles, latest] = await Promise.all([
        fetchNews(3).catch((): NewsArticle[] => []),
        fetchLauncherRelease(detected.platform).catch(() => null),
      ]);
      const loaded = await loadManifest(detected.platform).catch(() => null);
      setManifest(loaded?.manifest ?? null);
      setLoading(false);
      if (loaded?.source === 'cache') {
        const when = loaded.cachedAt ? ` (${formatDateTime(loaded.cachedAt)})` : '';
        setOfflineNotice(`${t.offlineNotice}${when}.`);
      } else {
        setOfflineNotice(null);
      }
      if (loaded) useModpackStore.getState().setManifest(loaded.manifest);
      setFirstLoadDone(true);
      setNews(Array.isArray(articles) ? articles : []);
      setRelease(latest);
      if (isDesktopHost()) {
        const [version, check] = await Promise.allSettled([
          hostAppVersion(),
          checkForUpdate(),
        ]);
        if (version.status === 'fulfilled') {
          setAppVersion(version.value);
          setUpdateCheck(check.status === 'fulfilled' && check.value ? check.value : noUpdate);
        } else {
          setUpdateCheck(noUpdate);
        }
      }
    } catch (failure) {
      setPageError(errorText(failure, t.loadFailed));
      setLoading(false);
      setFirstLoadDone(true);
    }
  }, []);

  useEffect(() => {
    void refresh();
    const every = setInterval(() => void refresh(), HOME_REFRESH_MS);
    return () => clearInterval(every);
  }, [refresh]);

  const microsoftName = auth.mode === 'microsoft' ? auth.username : null;
  useEffect(() => {
    setSanction(null);
    setSanctionFile(null);
    if (!microsoftName) return;
    let current = true;
    void fetchSanctionStatusOrNull(microsoftName).then((status) => current && setSanction(status));
    return () => {
      current = false;
    };
  }, [auth.mode, microsoftName]);

  const totalSize = useMemo(() => (manifest ? manifest.files.reduce((sum, f) => sum + (f.size || 0), 0) : 0), [manifest]);
  const size = formatBytes(totalSize);
  const count = manifest?.files.length ?? 0;
  const signedIn = isSignedIn(auth);
  const launchAllowed = signedIn && manifest !== null && !loading && !critical;
  const online = server?.online === true;
  const mode = auth.mode as string;
  const welcomeName =
    auth.mode === 'microsoft' ? auth.username : mode === 'offline' ? auth.offlineUsername : t.guestName;

  const tooltip = critical
    ? t.tooltipCritical
    : !signedIn
      ? t.tooltipNoAccount
      : loading
        ? t.tooltipLoading
        : manifest
          ? t.tooltipReady
          : t.tooltipNoManifest;

  const subtitle = `${
    loading
      ? t.subtitleLoading
      : manifest
        ? t.subtitleManifest(manifest.name, manifest.java.major, javaMaxMb || manifest.launch.maxMemoryMb, count, size)
        : t.subtitleNoManifest
  } ${online ? t.serverOnlineSuffix : t.serverCheckSuffix}`;

  // Loads the manifest again and resolves the install path, as both file actions begin.
  const prepare = async () => {
    const detected = await detectPlatform();
    const loaded = await loadManifest(detected.platform);
    setManifest(loaded.manifest);
    const store = useModpackStore.getState();
    store.setManifest(loaded.manifest);
    const path =
      store.installPath ?? (await resolveInstallPath(loaded.manifest, rootOfRender.current, await appPaths()));
    return { loaded, path, platformKey: detected.platform };
  };

  const verify = async () => {
    if (!manifest) return notify.error(t.noManifest);
    setVerifying(true);
    try {
      const { loaded, path, platformKey } = await prepare();
      const result = await verifyModpack(loaded, path, platformKey);
      const store = useModpackStore.getState();
      store.setVerification(result);
      store.setInstallPath(path);
      if (result.valid) notify.success(t.verified);
      else notify.error(t.verifyCounts(result.missing.length, result.corrupted.length));
    } catch (failure) {
      notify.error(errorText(failure, t.verifyFailed));
    } finally {
      setVerifying(false);
    }
  };

  const repair = async () => {
    if (!manifest) return notify.error(t.noManifest);
    setRepairing(true);
    try {
      const { loaded, path, platformKey } = await prepare();
      if (await gameRunning()) throw new Error(t.gameRunningRepair);
      useModpackStore.getState().beginSync(path);
      const result = await repairModpack(loaded, path, platformKey, useSettingsStore.getState().settings.general.deltaUpdates);
      useModpackStore.getState().completeSync(result);
      notify.success(t.repaired(result.downloadedFiles));
    } catch (failure) {
      const text = errorText(failure, t.repairFailed);
      useModpackStore.getState().setError(text);
      notify.error(text);
    } finally {
      setRepairing(false);
    }
  };

  const synchronise = async () => {
    try {
      if (await gameRunning()) throw new Error(t.gameRunningSync);
      setSyncOpen(true);
      const result = await modpack.sync();
      notify.success(t.synced(result.downloadedFiles, result.skippedFiles));
    } catch (failure) {
      notify.error(errorText(failure, t.actionFailed));
    }
  };

  const install = async () => {
    setInstalling(true);
    try {
      await installUpdate();
    } catch (failure) {
      notify.error(errorText(failure, t.updateFailed));
      setInstalling(false);
    }
  };

  const loadSanctionFile = async () => {
    setLoadingFile(true);
    try {
      setSanctionFile(await fetchMySanctions(auth.uuid, auth.accessToken ?? ''));
    } catch {
      notify.error(t.sanctionFileFailed);
    } finally {
      setLoadingFile(false);
    }
  };

  const ban = sanctionFile?.ban;
  return (
    <section className="page" data-page="home">
      <PageHeader eyebrow={`${t.welcome}${welcomeName}`} title={t.title} subtitle={subtitle} />

      {sanction?.ban?.active && (
        <div className="home-notice home-notice-danger" role="status">
          <p>{t.sanctionActive}</p>
          {auth.mode === 'microsoft' && !sanctionFile && (
            <button type="button" className="ou-btn ou-btn-ghost ou-btn-sm" disabled={loadingFile} onClick={() => void loadSanctionFile()}>
              {loadingFile ? t.sanctionLoading : t.sanctionShowFile}
            </button>
          )}
          {ban?.active && (
            <div className="home-sanction-file">
              {ban.reason && <p>{`${t.sanctionReason}${ban.reason}`}</p>}
              <p>{ban.expiresAt ? `${t.sanctionEnds}${formatDateTime(ban.expiresAt)}` : t.sanctionPermanent}</p>
              {(sanctionFile?.warnings ?? 0) > 0 && <p>{`${t.sanctionWarnings}${sanctionFile!.warnings}`}</p>}
              <p>{t.sanctionContest}</p>
            </div>
          )}
        </div>
      )}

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

      <div className="card home-hero">
        <div className="home-hero-main">
          <div className="home-tags">
            <span className={online ? 'tag forest dot' : 'tag crimson dot'}>{online ? t.tagOnline : t.tagOffline}</span>
            {manifest && <span className="tag">{manifest.name}</span>}
          </div>
          <h2 className="home-hero-title">{manifest?.name ?? t.heroFallbackName}</h2>
          <p className="home-hero-line">
            {t.heroLine(count, size, deltaUpdates)}
            {server && t.heroLatency(dash(server.ping))}
          </p>
          <div className="home-actions">
            <button
              type="button"
              className="ou-btn ou-btn-primary home-launch"
              disabled={!launchAllowed || launchAction.launching}
              title={tooltip}
              aria-describedby={tipId}
              onClick={() => void launchAction.launch()}
            >
              <IconPlay size={16} />
              {t.launch}
            </button>
            <span id={tipId} hidden>
              {tooltip}
            </span>
            <button type="button" className="ou-btn ou-btn-ghost" disabled={!manifest || verifying} onClick={() => void verify()}>
              <IconShield size={16} />
              {verifying ? t.verifying : t.verify}
            </button>
            <button type="button" className="ou-btn ou-btn-ghost" disabled={!manifest || repairing} onClick={() => void repair()}>
              <IconRefresh size={16} />
              {repairing ? t.repairing : t.repair}
            </button>
            <Link to="/modpack" className="ou-btn ou-btn-ghost">
              {t.manage}
            </Link>
          </div>
        </div>
        <BrandCrest size={140} className="home-hero-crest" />
      </div>

      <div className="home-tiles">
        <StatTile
          label={t.tilePlayers}
          value={`${dash(server?.players?.online)} / ${dash(server?.players?.max)}`}
          hint={online ? t.online : t.offline}
        />
        <StatTile label={t.tileLatency} value={`${dash(server?.ping)}${t.ms}`} hint={online ? t.online : t.offline} />
        <StatTile label={t.tileCpu} value={`${dash(system?.cpuCores)}${t.cores}`} hint={dash(system?.cpuName)} />
        <StatTile
          label={t.tileMinecraft}
          value={dash(manifest?.minecraft.version)}
          hint={manifest ? t.mods(modCount(manifest)) : t.none}
        />
      </div>

      <div className="home-grid">
        <div className="card home-news">
          <div className="home-card-head">
            <h2 className="home-card-title">{t.patchNotes}</h2>
            {news.length > 0 && <span className="home-card-aside">{t.articles(news.length)}</span>}
          </div>
          {news.length === 0 ? (
            <p className="muted">{t.noNews}</p>
          ) : (
            <ul className="home-news-list">
              {news.slice(0, NEWS_SHOWN).map((article, i) => (
                <NewsItem key={article.id ?? i} article={article} />
              ))}
            </ul>
          )}
        </div>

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
          <p className="muted">{t.files(count)}</p>
          <div className="progress" aria-hidden="true">
            <div className="progress-fill" style={{ width: manifest?.pack.sourceAvailable ? '100%' : '12%' }} />
          </div>
          <dl className="home-figures">
            <div>
              <dt>{t.totalSize}</dt>
              <dd>{size}</dd>
            </div>
            <div>
              <dt>{t.systemRam}</dt>
              <dd>
                {system
                  ? t.ram((system.availableRamMb / 1024).toFixed(1), (system.totalRamMb / 1024).toFixed(0))
                  : t.none}
              </dd>
            </div>
          </dl>

          {release && (
            <div className={offerUpdate ? 'home-release home-release-offer' : 'home-release'}>
              <p>
                {t.release(release.version, formatDate(release.publishedAt))}
                {!offerUpdate && t.installed(appVersion)}
              </p>
              {offerUpdate && updateCheck.critical && <p className="home-release-critical">{t.criticalRelease}</p>}
              {offerUpdate && (
                <button type="button" className="ou-btn ou-btn-primary ou-btn-sm" disabled={installing} onClick={() => void install()}>
                  <IconDownload size={14} />
                  {installing ? t.installing : t.updateTo(updateCheck.version ?? release.version)}
                </button>
              )}
            </div>
          )}

          <div className="home-status-row">
            <Link to="/modpack" className="ou-btn ou-btn-ghost ou-btn-sm">
              {t.check}
            </Link>
            <button type="button" className="ou-btn ou-btn-primary ou-btn-sm" disabled={!manifest} onClick={() => void synchronise()}>
              {t.sync}
            </button>
          </div>
        </div>
      </div>

      <Link to="/support" className="home-support">
        {t.support}
      </Link>

      <SyncModal open={syncOpen} onClose={() => setSyncOpen(false)} />
      <LaunchModals action={launchAction} />
    </section>
  );
}
