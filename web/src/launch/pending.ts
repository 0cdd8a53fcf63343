// Stand-ins for the modpack module that lands beside this one; removed when it does.
import { createElement } from 'react';
import { useEffect, useState } from 'react';
import { fetchManifest } from '../api';
import { invokeNative, isDesktopHost, type AppPaths, type ModpackManifest, type PlatformInfo, type SyncResult, type VerificationResult } from '../native';
import { useModpackStore } from '../stores/modpackStore';

export interface LoadedManifest {
  manifest: ModpackManifest;
  manifestRaw: string;
  source: 'remote' | 'cache';
  cachedAt?: string;
}

export { appPaths, detectPlatform } from '../modpack/native';
import { appPaths, detectPlatform } from '../modpack/native';

export async function resolveInstallPath(manifest: ModpackManifest, installRoot: string, paths: AppPaths): Promise<string> {
  const preferredPath = `${installRoot || paths.modpacksDir}/${manifest.slug}/current`;
  return invokeNative<string>('resolve_modpack_install_path', {
    request: { preferredPath, manifestId: manifest.id, version: manifest.version },
  });
}

export async function loadManifest(platform?: string, refresh = false): Promise<LoadedManifest> {
  try {
    const { manifest, manifestRaw } = await fetchManifest(platform, refresh);
    return { manifest, manifestRaw, source: 'remote' };
  } catch (failure) {
    if (!isDesktopHost() || !platform) throw failure;
    const cached = await invokeNative<{ manifest: ModpackManifest; manifestRaw: string; cachedAt: string }>(
      'load_cached_signed_manifest',
      { platform },
    );
    return { manifest: cached.manifest, manifestRaw: cached.manifestRaw, source: 'cache', cachedAt: cached.cachedAt };
  }
}

const req = (m: LoadedManifest, installPath: string, platform: string) => ({
  manifest: m.manifest,
  manifestRaw: m.manifestRaw,
  installPath,
  platform,
});

export const syncModpack = (m: LoadedManifest, p: string, platform: string, deltaUpdates: boolean) =>
  invokeNative<SyncResult>('sync_modpack', { request: { ...req(m, p, platform), deltaUpdates } });
export const repairModpack = (m: LoadedManifest, p: string, platform: string, deltaUpdates: boolean) =>
  invokeNative<SyncResult>('repair_modpack', { request: { ...req(m, p, platform), deltaUpdates } });
export const verifyModpack = (m: LoadedManifest, p: string, platform: string) =>
  invokeNative<VerificationResult>('verify_modpack', { request: req(m, p, platform) });

export async function checkDiskSpace(path: string): Promise<number | null> {
  try {
    return await invokeNative<number>('check_disk_space', { request: { path } });
  } catch {
    return null;
  }
}

export function formatBytes(n: number): string {
  if (n >= 1024 ** 3) return `${(n / 1024 ** 3).toFixed(2)} Go`;
  if (n >= 1024 ** 2) return `${(n / 1024 ** 2).toFixed(2)} Mo`;
  if (n >= 1024) return `${(n / 1024).toFixed(2)} Ko`;
  return `${n} octets`;
}

export function usePlatform(): PlatformInfo | null {
  const [p, setP] = useState<PlatformInfo | null>(null);
  useEffect(() => {
    let alive = true;
    void detectPlatform().then((x) => alive && setP(x), () => undefined);
    return () => {
      alive = false;
    };
  }, []);
  return p;
}

export function useModpack(platform: PlatformInfo | null) {
  const manifest = useModpackStore((s) => s.manifest);
  const installPath = useModpackStore((s) => s.installPath);
  const sync = async () => {
    if (!platform) throw new Error('Plateforme indisponible');
    const loaded = await loadManifest(platform.platform);
    const store = useModpackStore.getState();
    store.setManifest(loaded.manifest);
    const path = store.installPath ?? (await resolveInstallPath(loaded.manifest, '', await appPaths()));
    store.beginSync(path);
    try {
      const r = await syncModpack(loaded, path, platform.platform, true);
      useModpackStore.getState().completeSync(r);
      return r;
    } catch (e) {
      useModpackStore.getState().setError(e instanceof Error ? e.message : 'Erreur de synchronisation');
      throw e;
    }
  };
  return { manifest, installPath, sync };
}

export function SyncModal({ open, onClose }: { open: boolean; onClose: () => void }) {
  const status = useModpackStore((s) => s.status);
  if (!open) return null;
  return createElement(
    'div',
    { role: 'dialog', 'aria-label': 'Téléchargement modpack' },
    status === 'completed' ? '✓ Synchronisation terminée.' : status,
    createElement('button', { type: 'button', onClick: onClose }, 'Fermer'),
  );
}

