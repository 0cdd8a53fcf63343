// A launchable world for the page's tests: a manifest, a signed-in player and host answers for every
// command the launch and the modpack actions call.
import type { AuthState, ModpackManifest } from '../../native';
import type { Handler } from '../../native/testing/fakeHost';

export const GiB = 1024 ** 3;

export function manifestFixture(over: Partial<ModpackManifest> = {}): ModpackManifest {
  return {
    id: 'orvex-pack',
    slug: 'orvex',
    name: 'Orvex Pack',
    version: '1.4.0',
    channel: 'stable',
    description: '',
    baseUrl: 'https://cdn.orvex.test/',
    minecraft: { version: '1.20.1', versionId: '1.20.1' },
    modLoader: { type: 'forge', version: '47.4.20', versionId: '1.20.1-forge-47.4.20' },
    java: { major: 21 },
    server: { host: 'play.orvex.test', port: 25565, dynamic: false },
    launch: { minMemoryMb: 3000, maxMemoryMb: 7000, jvmArgs: [], gameArgs: [], versionId: 'x', mainClass: null },
    pack: { label: 'Orvex', expectedModsCount: 1, sourceAvailable: true, warnings: [] },
    files: [{ path: 'mods/a.jar', sha256: 'ab', size: 1000, url: 'https://cdn.orvex.test/a', platforms: null }],
    generatedAt: '2026-01-01T00:00:00Z',
    updatedAt: '2026-01-01T00:00:00Z',
    signatures: [],
    requireSignature: true,
    ...over,
  };
}

export const steve: AuthState = {
  mode: 'microsoft',
  username: 'Steve',
  offlineUsername: '',
  uuid: 'u-1',
  accessToken: 'clear-access',
  userType: 'msa',
};

export const java21 = {
  path: '/opt/jdk21/bin/java',
  version: '21.0.4',
  major: 21,
  source: 'path',
  exists: true,
  recommended: true,
};
export const valid = { valid: true, missing: [], corrupted: [], stale: [], checkedAt: 'now' };
export const synced = {
  installedPath: '/data/modpacks/orvex/current',
  downloadedFiles: 1,
  skippedFiles: 0,
  removedFiles: 0,
  manifestPath: 'm',
};

// The reply text with a member whose number form JSON.stringify would not keep.
export function manifestReply(manifest: ModpackManifest): { body: string; raw: string } {
  const raw = JSON.stringify(manifest).replace('"requireSignature":true', '"requireSignature":true,"extra":1.0');
  return { body: `{"success":true,"data":${raw}}`, raw };
}

export function hostHandlers(over: Record<string, Handler> = {}): Record<string, Handler> {
  return {
    detect_java_runtimes: () => ({
      runtimes: [java21],
      configuredPath: null,
      autoInstallSupported: true,
      message: null,
    }),
    detect_platform: () => ({
      os: 'linux',
      arch: 'x64',
      platform: 'linux-x64',
      version: '6',
      name: 'Linux',
      supported: true,
    }),
    app_paths: () => ({
      appDataDir: '/data',
      cacheDir: '/data/cache',
      modpacksDir: '/data/modpacks',
      profilesDir: '/data/profiles',
      logsDir: '/data/logs',
      javaDir: '/data/java',
    }),
    resolve_modpack_install_path: () => '/data/modpacks/orvex/current',
    check_disk_space: () => 100 * GiB,
    sync_modpack: () => synced,
    verify_modpack: () => valid,
    launch_minecraft: () => ({ pid: 4242, logPath: '/data/logs/minecraft-1.log' }),
    ...over,
  };
}
