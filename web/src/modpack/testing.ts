// The modpack's manifest and host answers, for the modpack's page tests.
import { manifestFixture } from '../launch/testing/launchFixture';
import type { ModpackManifest, SyncResult, VerificationResult } from '../native';

// The shared test manifest as the Orvex Ulmar pack: its own names and version, a mod and its config file.
export function testManifest(over: Partial<ModpackManifest> = {}): ModpackManifest {
  return manifestFixture({
    id: 'orvex-ulmar',
    slug: 'orvex-ulmar',
    name: 'Orvex Ulmar',
    version: '1.4.2',
    modLoader: { type: 'forge', version: '47.3.0', versionId: '1.20.1-forge-47.3.0' },
    files: [
      {
        path: 'mods/jei-1.20.1-forge-15.2.0.27.jar',
        sha256: 'a'.repeat(64),
        size: 1536,
        url: 'https://cdn.orvex.test/p/jei.jar',
        platforms: null,
      },
      {
        path: 'config/jei.toml',
        sha256: 'b'.repeat(64),
        size: 100,
        url: 'https://cdn.orvex.test/p/jei.toml',
        platforms: null,
      },
    ],
    ...over,
  });
}

export const linuxPlatform = {
  os: 'linux',
  arch: 'x64',
  platform: 'linux-x64',
  version: '6.8',
  name: 'Linux',
  supported: true,
};

export const testPaths = {
  appDataDir: '/data',
  cacheDir: '/data/cache',
  modpacksDir: '/data/modpacks',
  profilesDir: '/data/profiles',
  logsDir: '/data/logs',
  javaDir: '/data/java',
};

export function syncResult(over: Partial<SyncResult> = {}): SyncResult {
  return {
    installedPath: '/data/modpacks/orvex-ulmar/current',
    downloadedFiles: 3,
    skippedFiles: 5,
    removedFiles: 1,
    manifestPath: '/data/modpacks/orvex-ulmar/current/.orvex-manifest.json',
    ...over,
  };
}

export function verification(over: Partial<VerificationResult> = {}): VerificationResult {
  return { valid: true, missing: [], corrupted: [], stale: [], checkedAt: '2026-03-14T09:00:00Z', ...over };
}

// The reply text of the backend's manifest route with the manifest text spliced in as it stands.
export const manifestReply = (manifestText: string) => `{"success":true,"data":${manifestText}}`;
