import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../lib/errorText';
import { modpackStateTexts } from '../i18n/modpack';
import type { PlatformInfo, SyncResult, VerificationResult } from '../native';
import { useModpackStore } from '../stores/modpackStore';
import { useSettingsStore } from '../stores/settingsStore';
import {
  appPaths,
  checkDiskSpace,
  detectPlatform,
  loadManifest,
  openModpackFolder,
  repairModpack,
  resolveInstallPath,
  syncModpack,
  verifyModpack,
  type LoadedManifest,
} from './native';

// The platform as the host tells it; null until known. An answer after unmount is dropped.
export function usePlatform(): PlatformInfo | null {
  const [platform, setPlatform] = useState<PlatformInfo | null>(null);
  useEffect(() => {
    let mounted = true;
    void detectPlatform().then((info) => {
      if (mounted) setPlatform(info);
    });
    return () => {
      mounted = false;
    };
  }, []);
  return platform;
}

const settings = () => useSettingsStore.getState().settings.general;
const store = () => useModpackStore.getState();

async function installPathFor(loaded: LoadedManifest, installRoot: string): Promise<string> {
  return store().installPath ?? (await resolveInstallPath(loaded.manifest, installRoot, await appPaths()));
}

export interface ModpackActions {
  // The manifest just loaded with its received text; null without a platform.
  refreshManifest(refresh?: boolean): Promise<LoadedManifest | null>;
  sync(): Promise<SyncResult>;
  repair(): Promise<SyncResult>;
  verify(): Promise<VerificationResult | null>;
  openFolder(): Promise<void>;
  checkSpace(): Promise<number | null>;
}

// The modpack's state for a page, and what the page can do with it. Every action reads the store and
// the settings when it needs them, not as last rendered (but `checkSpace`, as the page shows it).
export function useModpack(platform: PlatformInfo | null) {
  const manifest = useModpackStore((s) => s.manifest);
  const status = useModpackStore((s) => s.status);
  const verification = useModpackStore((s) => s.verification);
  const lastSync = useModpackStore((s) => s.lastSync);
  const installPath = useModpackStore((s) => s.installPath);
  const error = useModpackStore((s) => s.error);
  const installRoot = useSettingsStore((s) => s.settings.general.installRoot);
  const platformKey = platform?.platform ?? null;

  const refreshManifest = useCallback(
    async (refresh = false): Promise<LoadedManifest | null> => {
      if (platformKey === null) return null;
      const loaded = await loadManifest(platformKey, refresh);
      const { id, slug } = loaded.manifest;
      const before = store().manifest;
      const samePackBefore = before !== null && before.id === id && before.slug === slug;
      const pathBefore = store().installPath;
      store().setManifest(loaded.manifest);
      try {
        const root = settings().installRoot;
        const path = await resolveInstallPath(loaded.manifest, root, await appPaths());
        if (settings().installRoot !== root) throw new Error(modpackStateTexts.pathChanged);
        store().setInstallPath(path);
        store().setError(null);
      } catch (failure) {
        const now = store();
        // A path found for the pack held before must not stay on a new pack that has none.
        if (
          !samePackBefore &&
          now.manifest?.id === id &&
          now.manifest.slug === slug &&
          now.installPath === pathBefore
        ) {
          now.setInstallPath(null);
        }
        now.setError(modpackStateTexts.folderUnavailable(errorText(failure, '')));
      }
      return loaded;
    },
    [platformKey],
  );

  // A failure anywhere in a sync or repair reaches the store, so that its progress modal always ends.
  // The run's state is there at once, before any await: a modal opened with the call shows this run
  // from its first frame, not the end of the one before.
  const runSync = useCallback(
    async (run: typeof syncModpack, fallback: string): Promise<SyncResult> => {
      try {
        store().prepareSync();
        if (platformKey === null) throw new Error(modpackStateTexts.noPlatform);
        const loaded = await refreshManifest();
        if (!loaded) throw new Error(modpackStateTexts.noManifest);
        const path = await installPathFor(loaded, settings().installRoot);
        store().beginSync(path);
        const result = await run(loaded, path, platformKey, settings().deltaUpdates);
        store().completeSync(result);
        return result;
      } catch (failure) {
        store().setError(errorText(failure, fallback));
        throw failure;
      }
    },
    [platformKey, refreshManifest],
  );

  const sync = useCallback(() => runSync(syncModpack, modpackStateTexts.syncFailed), [runSync]);
  const repair = useCallback(() => runSync(repairModpack, modpackStateTexts.repairFailed), [runSync]);

  const verify = useCallback(async (): Promise<VerificationResult | null> => {
    if (platformKey === null) throw new Error(modpackStateTexts.noPlatform);
    const loaded = await refreshManifest();
    if (!loaded) return null;
    const path = await installPathFor(loaded, settings().installRoot);
    const result = await verifyModpack(loaded, path, platformKey);
    store().setVerification(result);
    store().setInstallPath(path);
    return result;
  }, [platformKey, refreshManifest]);

  const openFolder = useCallback(async () => {
    const path = store().installPath;
    if (path) await openModpackFolder(path);
  }, []);

  const checkSpace = useCallback(async (): Promise<number | null> => {
    const current = store().manifest;
    if (!current) return null;
    const path = store().installPath ?? (await resolveInstallPath(current, installRoot, await appPaths()));
    return checkDiskSpace(path);
  }, [installRoot]);

  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // On entry with no manifest anywhere in the page: load one, once.
  const loadedOnce = useRef(false);
  useEffect(() => {
    if (platformKey === null || loadedOnce.current || store().manifest !== null) return;
    loadedOnce.current = true;
    refreshManifest().catch((failure: unknown) => {
      if (alive.current) store().setError(errorText(failure, modpackStateTexts.loadFailed));
    });
  }, [platformKey, refreshManifest]);

  return {
    manifest,
    status,
    verification,
    lastSync,
    installPath,
    error,
    refreshManifest,
    sync,
    verify,
    repair,
    openFolder,
    checkSpace,
  };
}
