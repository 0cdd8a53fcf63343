// The page's calls to the host for the modpack, its folders and the platform. Inside the launcher each
// goes through `invokeNative`; in a plain browser the few with a fallback answer fixed values.
import { invokeNative, isDesktopHost, type AppPaths, type PlatformInfo } from '../native';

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
  return invokeNative<AppPaths>('app_paths');
}

// The platform as the browser's user agent tells it.
export function browserPlatform(userAgent: string = typeof navigator === 'undefined' ? '' : navigator.userAgent): PlatformInfo {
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
    const info = await invokeNative<PlatformInfo>('detect_platform');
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
