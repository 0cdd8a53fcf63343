// The argument objects the page hands the host, one golden file each in tests/fixtures/golden-requests/.
// Here each wrapper must send exactly its file; the host's own test reads every file into its request
// record and finds no member the record would skip, so a misnamed optional field fails one side.
import { readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { afterEach, describe, expect, it } from 'vitest';
import { gameService, javaService, type LaunchRequest, type ModpackManifest } from '../native';
import { installFakeBridge, type FakeBridge } from '../native/testing/fakeBridge';
import {
  checkDiskSpace,
  openModpackFolder,
  repairModpack,
  resolveInstallPath,
  syncModpack,
  verifyModpack,
  type LoadedManifest,
} from './native';

// The page's tests run from web/.
const dir = resolve(process.cwd(), '../tests/fixtures/golden-requests');
const golden = (file: string) =>
  JSON.parse(readFileSync(join(dir, file), 'utf8')) as { request: Record<string, unknown> };

let bridge: FakeBridge | undefined;
afterEach(() => {
  bridge?.remove();
  bridge = undefined;
});

const loadedOf = (request: Record<string, unknown>): LoadedManifest => ({
  manifest: request.manifest as ModpackManifest,
  manifestRaw: request.manifestRaw as string,
  source: 'remote',
});

type Send = (request: Record<string, unknown>) => Promise<unknown>;
const senders: Record<string, [command: string, send: Send]> = {
  'sync_modpack.json': [
    'sync_modpack',
    (r) => syncModpack(loadedOf(r), r.installPath as string, r.platform as string, r.deltaUpdates as boolean),
  ],
  'repair_modpack.json': [
    'repair_modpack',
    (r) => repairModpack(loadedOf(r), r.installPath as string, r.platform as string, r.deltaUpdates as boolean),
  ],
  'verify_modpack.json': [
    'verify_modpack',
    (r) => verifyModpack(loadedOf(r), r.installPath as string, r.platform as string),
  ],
  'resolve_modpack_install_path.json': [
    'resolve_modpack_install_path',
    (r) =>
      resolveInstallPath({ id: r.manifestId as string, slug: 'orvex-ulmar', version: r.version as string }, '', {
        appDataDir: '/home/steve/.local/share/orvex-ulmar',
        cacheDir: '/home/steve/.local/share/orvex-ulmar/cache',
        modpacksDir: '/home/steve/.local/share/orvex-ulmar/modpacks/',
        profilesDir: '/home/steve/.local/share/orvex-ulmar/profiles',
        logsDir: '/home/steve/.local/share/orvex-ulmar/logs',
        javaDir: '/home/steve/.local/share/orvex-ulmar/java',
      }),
  ],
  'open_directory.json': ['open_directory', (r) => openModpackFolder(r.path as string)],
  'check_disk_space.json': ['check_disk_space', (r) => checkDiskSpace(r.path as string)],
  'detect_java_runtimes.json': ['detect_java_runtimes', (r) => javaService.detectRuntimes(r.configuredPath as string)],
  'install_java_runtime.json': ['install_java_runtime', (r) => javaService.installJavaRuntime(r.targetDir as string)],
  'launch_minecraft.json': ['launch_minecraft', (r) => gameService.launchMinecraft(r as unknown as LaunchRequest)],
  'launch_minecraft.auto-memory.json': [
    'launch_minecraft',
    (r) => gameService.launchMinecraft(r as unknown as LaunchRequest),
  ],
};

describe('golden requests', () => {
  it('every golden file has its sender here', () => {
    expect(readdirSync(dir).sort()).toEqual(Object.keys(senders).sort());
  });

  it.each(Object.keys(senders))('%s is what its wrapper sends', async (file) => {
    const [command, send] = senders[file]!;
    const args = golden(file);
    bridge = installFakeBridge({ [command]: () => null });
    await send(args.request);
    expect(bridge.calls).toEqual([{ cmd: command, args }]);
    // Byte for byte too: no member added, none left undefined.
    expect(JSON.stringify(bridge.calls[0]!.args)).toBe(JSON.stringify(args));
  });
});
