import { useCallback, useEffect, useRef, useState } from 'react';
import { errorText } from '../lib/errorText';
import { modpackStateTexts } from '../i18n/modpack';
import type { PlatformInfo, SyncResult, VerificationResult } from '../native';
import { useModpackStore } from '../stores/modpackStore';
import { useSettingsStore } from '../stores/settingsStore';
import {
  checkDiskSpace,
  detectPlatform,
  openModpackFolder,
  repairModpack,
  syncModpack,
  type LoadedManifest,
} from './native';
import { installPathOf, loadWithPath, refreshManifest, syncInto, verifyAt, type SyncRun } from './operations';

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

export interface ModpackActions {
  // The manifest just loaded with its received text; null without a platform.
  refreshManifest(refresh?: boolean): Promise<LoadedManifest | null>;
  sync(): Promise<SyncResult>;
  repair(): Promise<SyncResult>;
  verify(): Promise<VerificationResult | null>;
  openFolder(): Promise<void>;
  checkSpace(): Promise<number | null>;
}

// What a page can do with the modpack. Every action reads the store and the settings when it needs
// them, not as last rendered (but `checkSpace`, as the page shows it).
function useModpackActions(platformKey: string | null) {
  const installRoot = useSettingsStore((s) => s.settings.general.installRoot);

  const refresh = useCallback(
    async (again = false) => (platformKey === null ? null : refreshManifest(platformKey, again)),
    [platformKey],
  );

  // A failure anywhere in a sync or repair reaches the store, so that its progress modal always ends.
  // The run's state is there at once, before any await: a modal opened with the call shows this run
  // from its first frame, not the end of the one before.
  const runSync = useCallback(
    async (run: SyncRun, fallback: string): Promise<SyncResult> => {
      try {
        store().prepareSync();
        if (platformKey === null) throw new Error(modpackStateTexts.noPlatform);
        const pack = await loadWithPath(() => refreshManifest(platformKey));
        return await syncInto(pack, platformKey, settings().deltaUpdates, run);
      } catch (failure) {
        store().setError(errorText(failure, fallback));
        throw failure;
      }
    },
    [platformKey],
  );

  const sync = useCallback(() => runSync(syncModpack, modpackStateTexts.syncFailed), [runSync]);
  const repair = useCallback(() => runSync(repairModpack, modpackStateTexts.repairFailed), [runSync]);

  const verify = useCallback(async (): Promise<VerificationResult> => {
    if (platformKey === null) throw new Error(modpackStateTexts.noPlatform);
    const pack = await loadWithPath(() => refreshManifest(platformKey));
    const result = await verifyAt(pack, platformKey);
    store().setInstallPath(pack.path);
    return result;
  }, [platformKey]);

  const openFolder = useCallback(async () => {
    const path = store().installPath;
    if (path) await openModpackFolder(path);
  }, []);

  const checkSpace = useCallback(async (): Promise<number | null> => {
    const current = store().manifest;
    if (!current) return null;
    return checkDiskSpace(await installPathOf(current, installRoot));
  }, [installRoot]);

  return { refreshManifest: refresh, sync, repair, verify, openFolder, checkSpace } satisfies ModpackActions;
}

// On entry with no manifest anywhere in the page: load one, once. A failure is told unless the page
// is already gone.
function useFirstLoad(platformKey: string | null, refresh: ModpackActions['refreshManifest']) {
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const loadedOnce = useRef(false);
  useEffect(() => {
    if (platformKey === null || loadedOnce.current || store().manifest !== null) return;
    loadedOnce.current = true;
    refresh().catch((failure: unknown) => {
      if (alive.current) store().setError(errorText(failure, modpackStateTexts.loadFailed));
    });
  }, [platformKey, refresh]);
}

// The modpack's state for a page, and what the page can do with it.
export function useModpack(platform: PlatformInfo | null) {
  const manifest = useModpackStore((s) => s.manifest);
  const status = useModpackStore((s) => s.status);
  const verification = useModpackStore((s) => s.verification);
  const lastSync = useModpackStore((s) => s.lastSync);
  const installPath = useModpackStore((s) => s.installPath);
  const error = useModpackStore((s) => s.error);
  const platformKey = platform?.platform ?? null;
  const actions = useModpackActions(platformKey);
  useFirstLoad(platformKey, actions.refreshManifest);
  return { manifest, status, verification, lastSync, installPath, error, ...actions };
}
