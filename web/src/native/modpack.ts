import { invokeNative } from './invoke';
import type { AppPaths, CachedManifestResult, PlatformInfo, SyncResult, VerificationResult } from './answers';

// What the host's modpack commands take: the manifest travels with the text it came in.
export interface ModpackRequest {
  manifest: unknown;
  manifestRaw: string;
  installPath: string;
  platform: string;
}

export interface SyncRequest extends ModpackRequest {
  deltaUpdates: boolean;
}

export interface InstallPathRequest {
  preferredPath: string;
  manifestId: string;
  version: string;
}

// The host's folders, platform and modpack installation.
export const modpackService = {
  appPaths: () => invokeNative<AppPaths>('app_paths'),
  detectPlatform: () => invokeNative<PlatformInfo>('detect_platform'),
  resolveInstallPath: (request: InstallPathRequest) =>
    invokeNative<string>('resolve_modpack_install_path', { request }),
  loadCachedSignedManifest: (platform: string) =>
    invokeNative<CachedManifestResult>('load_cached_signed_manifest', { platform }),
  sync: (request: SyncRequest) => invokeNative<SyncResult>('sync_modpack', { request }),
  repair: (request: SyncRequest) => invokeNative<SyncResult>('repair_modpack', { request }),
  verify: (request: ModpackRequest) => invokeNative<VerificationResult>('verify_modpack', { request }),
  async openDirectory(path: string): Promise<void> {
    await invokeNative('open_directory', { request: { path } });
  },
  checkDiskSpace: (path: string) => invokeNative<number>('check_disk_space', { request: { path } }),
};
