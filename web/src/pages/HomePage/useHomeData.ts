import { useCallback, useEffect, useReducer } from 'react';
import { fetchLauncherRelease, fetchNews, type BootstrapManifest, type NewsArticle } from '../../api';
import { version as buildVersion } from '../../config/build';
import { homeTexts as t } from '../../i18n/home';
import { formatDateTime } from '../../lib/format';
import { errorText } from '../../lib/errorText';
import { detectPlatform, loadManifest, type LoadedManifest } from '../../modpack/native';
import {
  appVersion as hostAppVersion,
  checkForUpdate,
  isDesktopHost,
  type ModpackManifest,
  type UpdateCheckResult,
} from '../../native';
import { useModpackStore } from '../../stores/modpackStore';

export const HOME_REFRESH_MS = 120_000;

export const noUpdate: UpdateCheckResult = { available: false, size: 0, critical: false };

export interface HomeData {
  manifest: ModpackManifest | null;
  news: NewsArticle[];
  release: BootstrapManifest | null;
  updateCheck: UpdateCheckResult;
  appVersion: string;
  pageError: string | null;
  loading: boolean;
  offlineNotice: string | null;
  // The first refresh has ended, well or not: the modpack actions join from then on.
  firstLoadDone: boolean;
}

type HomeEvent =
  | { type: 'started' }
  | { type: 'loaded'; loaded: LoadedManifest | null; news: NewsArticle[]; release: BootstrapManifest | null }
  | { type: 'checked'; version?: string; check: UpdateCheckResult }
  | { type: 'failed'; error: string }
  | { type: 'manifest'; manifest: ModpackManifest };

const initial: HomeData = {
  manifest: null,
  news: [],
  release: null,
  updateCheck: noUpdate,
  appVersion: buildVersion,
  pageError: null,
  loading: true,
  offlineNotice: null,
  firstLoadDone: false,
};

function offlineNotice(loaded: LoadedManifest | null): string | null {
  if (loaded?.source !== 'cache') return null;
  const when = loaded.cachedAt ? ` (${formatDateTime(loaded.cachedAt)})` : '';
  return `${t.offlineNotice}${when}.`;
}

function reduce(state: HomeData, event: HomeEvent): HomeData {
  switch (event.type) {
    case 'started':
      return { ...state, pageError: null, loading: true };
    case 'loaded':
      return {
        ...state,
        manifest: event.loaded?.manifest ?? null,
        loading: false,
        offlineNotice: offlineNotice(event.loaded),
        firstLoadDone: true,
        news: event.news,
        release: event.release,
      };
    case 'checked':
      return { ...state, appVersion: event.version ?? state.appVersion, updateCheck: event.check };
    case 'failed':
      return { ...state, pageError: event.error, loading: false, firstLoadDone: true };
    case 'manifest':
      return { ...state, manifest: event.manifest };
  }
}

// The host's version and its update check; without the version the check counts for nothing.
async function checkUpdate(): Promise<Extract<HomeEvent, { type: 'checked' }>> {
  const [version, check] = await Promise.allSettled([hostAppVersion(), checkForUpdate()]);
  if (version.status !== 'fulfilled') return { type: 'checked', check: noUpdate };
  return {
    type: 'checked',
    version: version.value,
    check: check.status === 'fulfilled' && check.value ? check.value : noUpdate,
  };
}

// What the home page shows of the pack, the news and the launcher's release: loaded at mount and
// again every HOME_REFRESH_MS. The manifest loaded here is the modpack store's too.
export function useHomeData() {
  const [data, dispatch] = useReducer(reduce, initial);

  const refresh = useCallback(async () => {
    dispatch({ type: 'started' });
    try {
      const detected = await detectPlatform();
      const [articles, latest] = await Promise.all([
        fetchNews(3).catch((): NewsArticle[] => []),
        fetchLauncherRelease(detected.platform).catch(() => null),
      ]);
      const loaded = await loadManifest(detected.platform).catch(() => null);
      if (loaded) useModpackStore.getState().setManifest(loaded.manifest);
      dispatch({ type: 'loaded', loaded, news: Array.isArray(articles) ? articles : [], release: latest });
      if (isDesktopHost()) dispatch(await checkUpdate());
    } catch (failure) {
      dispatch({ type: 'failed', error: errorText(failure, t.loadFailed) });
    }
  }, []);

  useEffect(() => {
    void refresh();
    const every = setInterval(() => void refresh(), HOME_REFRESH_MS);
    return () => clearInterval(every);
  }, [refresh]);

  // A file action loaded the manifest again.
  const manifestLoaded = useCallback((manifest: ModpackManifest) => dispatch({ type: 'manifest', manifest }), []);

  return { ...data, manifestLoaded };
}
