// The page's calls to the host for the modpack, its folders and the platform. Inside the launcher each
// goes through the host's modpack service; in a plain browser the few with a fallback answer fixed values.
import { fetchManifest } from '../api';
import {
  isDesktopHost,
  modpackService,
  type AppPaths,
  type ModpackManifest,
  type PlatformInfo,
  type SyncRequest,
  type SyncResult,
  type VerificationResult,
} from '../native';

// A manifest with the text it came in. The host checks the signature over that text, so it travels
// as received: parsing and writing it again would turn 1.0 into 1 and round integers above 2^53.
export interface LoadedManifest {
  manifest: ModpackManifest;
  manifestRaw: string;
  source: 'remote' | 'cache';
  // When the host stored its cached copy; only for `cache`.
  cachedAt?: string;
}

// The platform keys the launcher ships for, whatever the host calls itself.
export const SUPPORTED_PLATFORMS: readonly string[] = ['macos-arm64', 'macos-x64', 'windows-x64', 'linux-x64'];

const isSupported = (platform: string) => SUPPORTED_PLATFORMS.includes(platform);

// Outside the host the folders are relative to wherever the browser runs: only for display.
const BROWSER_ROOT = '.orvex-ulmar';
export const browserAppPaths: AppPaths = {
  appDataDir: BROWSER_ROOT,
  cacheDir: `${BROWSER_ROOT}/cache`,
  modpacksDir: `${BROWSER_ROOT}/modpacks`,
  profilesDir: `${BROWSER_ROOT}/profiles`,
  logsDir: `${BROWSER_ROOT}/logs`,
  javaDir: `${BROWSER_ROOT}/java`,
};

export async function appPaths(): Promise<AppPaths> {
  if (!isDesktopHost()) return { ...browserAppPaths };
  return modpackService.appPaths();
}

// The platform as the browser's user agent tells it.
export function browserPlatform(
  userAgent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent,
): PlatformInfo {
  const ua = userAgent.toLowerCase();
  let info: Omit<PlatformInfo, 'version' | 'supported'>;
  if (ua.includes('mac')) {
    const arch = /arm|apple/.test(ua) ? 'arm64' : 'x64';
    info = { os: 'macos', arch, platform: `macos-${arch}`, name: 'macOS' };
  } else if (ua.includes('windows')) {
    info = { os: 'windows', arch: 'x64', platform: 'windows-x64', name: 'Windows' };
  } else if (ua.includes('linux')) {
    const arch = /aarch64|arm64/.test(ua) ? 'arm64' : 'x64';
    info = { os: 'linux', arch, platform: `linux-${arch}`, name: 'Linux' };
  } else {
    info = { os: 'unknown', arch: 'unknown', platform: 'unknown', name: 'Unknown' };
  }
  return { ...info, version: 'browser', supported: isSupported(info.platform) };
}

// Never fails: a host that cannot answer is read like a browser.
export async function detectPlatform(): Promise<PlatformInfo> {
  if (!isDesktopHost()) return browserPlatform();
  try {
    const info = await modpackService.detectPlatform();
    return { ...info, supported: isSupported(info.platform) };
  } catch {
    return browserPlatform();
  }
}

// A path under `base` with the base's own separator; an empty base joins the parts as they are.
export function joinPath(base: string, ...parts: string[]): string {
  if (!base) return parts.join('/');
  const separator = base.includes('\\') ? '\\' : '/';
  const pieces = [base.replace(/[\\/]+$/, '')];
  for (const part of parts) {
    const cut = part.replace(/^[\\/]+|[\\/]+$/g, '');
    if (cut) pieces.push(cut);
  }
  return pieces.join(separator);
}

const KIB = 1024;
const MIB = KIB * 1024;
const GIB = MIB * 1024;

export function formatBytes(bytes: number): string {
  if (bytes >= GIB) return `${(bytes / GIB).toFixed(2)} Go`;
  if (bytes >= MIB) return `${(bytes / MIB).toFixed(2)} Mo`;
  if (bytes >= KIB) return `${(bytes / KIB).toFixed(2)} Ko`;
  return `${bytes} octets`;
}

// The install folder of the pack: under the install root (else the launcher's modpacks folder), which
// the host confines and may swap for an earlier folder of the same pack.
export async function resolveInstallPath(
  manifest: Pick<ModpackManifest, 'id' | 'slug' | 'version'>,
  installRoot: string,
  paths: AppPaths,
): Promise<string> {
  const preferredPath = joinPath(installRoot || paths.modpacksDir, manifest.slug, 'current');
  if (!isDesktopHost()) return preferredPath;
  return modpackService.resolveInstallPath({ preferredPath, manifestId: manifest.id, version: manifest.version });
}

// The backend's manifest, else (inside the host, with a platform key) the host's cached signed copy.
export async function loadManifest(platform: string, refresh = false): Promise<LoadedManifest> {
  try {
    const { manifest, manifestRaw } = await fetchManifest(platform || undefined, refresh);
    return { manifest, manifestRaw, source: 'remote' };
  } catch (failure) {
    if (!isDesktopHost() || !platform) throw failure;
    const cached = await modpackService.loadCachedSignedManifest(platform);
    return { manifest: cached.manifest, manifestRaw: cached.manifestRaw, source: 'cache', cachedAt: cached.cachedAt };
  }
}

function syncRequest(
  loaded: LoadedManifest,
  installPath: string,
  platform: string,
  deltaUpdates: boolean,
): SyncRequest {
  return { manifest: loaded.manifest, manifestRaw: loaded.manifestRaw, installPath, platform, deltaUpdates };
}

export function syncModpack(
  loaded: LoadedManifest,
  installPath: string,
  platform: string,
  deltaUpdates: boolean,
): Promise<SyncResult> {
  return modpackService.sync(syncRequest(loaded, installPath, platform, deltaUpdates));
}

export function repairModpack(
  loaded: LoadedManifest,
  installPath: string,
  platform: string,
  deltaUpdates: boolean,
): Promise<SyncResult> {
  return modpackService.repair(syncRequest(loaded, installPath, platform, deltaUpdates));
}

export function verifyModpack(
  loaded: LoadedManifest,
  installPath: string,
  platform: string,
): Promise<VerificationResult> {
  return modpackService.verify({ manifest: loaded.manifest, manifestRaw: loaded.manifestRaw, installPath, platform });
}

export async function openModpackFolder(path: string): Promise<void> {
  await modpackService.openDirectory(path);
}

// Free bytes of the volume holding `path`; unknown (null) outside the host or when the host cannot tell.
export async function checkDiskSpace(path: string): Promise<number | null> {
  if (!isDesktopHost()) return null;
  try {
    const free = await modpackService.checkDiskSpace(path);
    return typeof free === 'number' && Number.isFinite(free) ? free : null;
  } catch {
    return null;
  }
}
