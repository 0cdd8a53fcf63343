import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stubFetch } from '../api/testing/fetchStub';
import { useAuthStore } from '../auth/authStore';
import type { AuthState } from '../native';
import { installFakeHost } from '../native/testing/installFakeHost';
import type { Handler } from '../native/testing/fakeHost';
import { GiB, hostHandlers, java21, manifestFixture, manifestReply, steve, valid } from './testing/launchFixture';
import { useModpackStore } from '../stores/modpackStore';
import { useProfilesStore } from '../stores/profilesStore';
import { useSettingsStore } from '../stores/settingsStore';
import { freshStores } from '../testing/resetStores';
import { LauncherError, launcherErrors, toLauncherError } from './errors';
import { applyProfileDefaults, LAUNCH_STEPS, runLaunchFlow, type LaunchFlowState } from './flow';
import { withRetry } from './retry';
import { javaDownloadSite } from '../config/build';

let host: ReturnType<typeof installFakeHost> | undefined;
let reply: { body: string; raw: string };

function setup(handlers: Record<string, Handler> = {}, manifest = manifestFixture(), backendUp = true) {
  reply = manifestReply(manifest);
  stubFetch((request) => {
    if (request.url.includes('/api/manifest') && backendUp) return new Response(reply.body, { status: 200 });
    return 'refuse';
  });
  host = installFakeHost({ handlers: hostHandlers(handlers) });
  useAuthStore.setState({ initialized: true, state: { ...steve }, accounts: [] });
  return host;
}

const commands = () => host!.calls.map((c) => c.cmd).filter((c) => !c.startsWith('plugin:'));
const callOf = (cmd: string) => host!.calls.find((c) => c.cmd === cmd)?.args;
// The request a command was sent with, as the host received it.
const requestOf = (cmd: string) => callOf(cmd)?.request as Record<string, unknown> | undefined;

async function failureOf(run: Promise<unknown>): Promise<LauncherError> {
  try {
    await run;
  } catch (failure) {
    return failure as LauncherError;
  }
  throw new Error('the flow succeeded');
}

beforeEach(() => {
  freshStores();
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  host?.remove();
  host = undefined;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('runLaunchFlow', () => {
  it('runs the steps in order and sends the launch request built from the stores', async () => {
    setup();
    const states: LaunchFlowState[] = [];
    const result = await runLaunchFlow((s) => states.push(s));

    expect(result).toEqual({ pid: 4242, logPath: '/data/logs/minecraft-1.log' });
    expect(commands()).toEqual([
      'detect_java_runtimes',
      'detect_platform',
      'app_paths',
      'resolve_modpack_install_path',
      'check_disk_space',
      'sync_modpack',
      'verify_modpack',
      'launch_minecraft',
    ]);
    expect(states.map((s) => s.step)).toEqual([0, 1, 3, 4, 5, 6, 7]);
    expect(states.at(-1)!.result).toEqual(result);
    expect(states[0]!.steps).toEqual(LAUNCH_STEPS);
    // Every report is its own copy.
    (states[0]!.steps as string[]).length = 0;
    expect(states[1]!.steps).toHaveLength(8);

    const request = requestOf('launch_minecraft')!;
    expect(Object.keys(request).sort()).toEqual(
      ['auth', 'extraJvmArgs', 'installPath', 'javaPath', 'jvmOptimized', 'manifest', 'manifestRaw', 'profile'].sort(),
    );
    expect(request.installPath).toBe('/data/modpacks/orvex/current');
    expect(request.javaPath).toBe('/opt/jdk21/bin/java');
    expect(request.manifestRaw).toBe(reply.raw);
    expect(request.auth).toEqual(steve);
    expect(request.jvmOptimized).toBe(true);
    expect(request.extraJvmArgs).toEqual(useSettingsStore.getState().settings.java.jvmArgs);
    // The built-in profile at 4096/6144 with default settings: the host sizes the memory.
    expect(request.minMemoryMb).toBeUndefined();
    expect(request.maxMemoryMb).toBeUndefined();
    expect(request.profile).toMatchObject({
      id: 'default',
      gameDir: '/data/modpacks/orvex/current',
      minMemoryMb: 4096,
      maxMemoryMb: 6144,
    });
    expect(console.info).toHaveBeenCalledWith(
      '[LaunchFlow] RAM auto active — le natif allouera clamp(RAM système/2, 4–8 Go).',
    );
    expect(console.info).toHaveBeenCalledWith('[LaunchFlow] Java 21.0.4 retenu : /opt/jdk21/bin/java');

    const modpack = useModpackStore.getState();
    expect(modpack.status).toBe('completed');
    expect(modpack.verification).toEqual(valid);
    expect(modpack.installPath).toBe('/data/modpacks/orvex/current');
    expect(useSettingsStore.getState().settings.java.path).toBe('/opt/jdk21/bin/java');
    expect(useProfilesStore.getState().profiles[0]!.lastUsedAt).toBeTruthy();
    expect(requestOf('sync_modpack')!.deltaUpdates).toBe(true);
  });

  it('sends the memory figures when the player set them', async () => {
    setup();
    useProfilesStore.setState({
      profiles: [{ ...useProfilesStore.getState().profiles[0]!, maxMemoryMb: 8192 }],
    });
    await runLaunchFlow(() => undefined);
    const request = requestOf('launch_minecraft')!;
    expect([request.minMemoryMb, request.maxMemoryMb]).toEqual([4096, 8192]);
    expect(console.info).not.toHaveBeenCalledWith(expect.stringContaining('RAM auto'));
  });

  it('installs Java 21 into the host folder when none is found, and keeps its path', async () => {
    setup({
      detect_java_runtimes: () => ({
        runtimes: [{ ...java21, major: 17 }],
        configuredPath: null,
        autoInstallSupported: true,
        message: null,
      }),
      install_java_runtime: () => ({
        javaExecutable: '/data/java/21/bin/java',
        version: '21.0.5',
        provider: 'Adoptium',
        installDir: '/data/java/21',
      }),
    });
    await useSettingsStore.getState().setJavaPath('/old/java');
    const states: number[] = [];
    await runLaunchFlow((s) => states.push(s.step));
    expect(callOf('install_java_runtime')).toEqual({ request: { targetDir: '/data/java/21' } });
    expect(states.slice(0, 3)).toEqual([0, 1, 2]);
    expect(console.warn).toHaveBeenCalledWith(
      '[LaunchFlow] Java configuré invalide ou incompatible (/old/java) — auto-réparation.',
    );
    expect(console.info).toHaveBeenCalledWith('[LaunchFlow] Java 21.0.5 installed successfully from Adoptium');
    expect(useSettingsStore.getState().settings.java.path).toBe('/data/java/21/bin/java');
    expect((host!.file().settings as { java: { path: string } }).java.path).toBe('/data/java/21/bin/java');
    expect(requestOf('launch_minecraft')!.javaPath).toBe('/data/java/21/bin/java');
  });

  it('turns a failed Java install into its own error', async () => {
    setup({
      detect_java_runtimes: () => ({ runtimes: [], configuredPath: null, autoInstallSupported: true, message: null }),
      install_java_runtime: () => {
        throw new Error('Archive Java refusée');
      },
    });
    const error = await failureOf(runLaunchFlow(() => undefined));
    expect(error).toBeInstanceOf(LauncherError);
    expect(error.title).toBe('Installation de Java impossible');
    expect(error.message).toBe('Le téléchargement automatique de Java a échoué : Archive Java refusée');
    expect(error.action).toContain(javaDownloadSite);
    expect(console.error).toHaveBeenCalledWith('[LaunchFlow] Java auto-install failed: Archive Java refusée');
    expect(commands()).not.toContain('launch_minecraft');
  });

  const now = Date.parse('2026-12-16T12:00:00Z');
  it.each([
    {
      name: 'Microsoft expiring in 30 s',
      state: { ...steve, expiresAt: new Date(now + 30_000).toISOString() },
      title: 'Session Microsoft expirée',
    },
    {
      name: 'Microsoft expired',
      state: { ...steve, expiresAt: new Date(now - 1000).toISOString() },
      title: 'Session Microsoft expirée',
    },
    { name: 'Microsoft with an unreadable date', state: { ...steve, expiresAt: 'bientôt' }, title: null },
    {
      name: 'Microsoft expiring in 2 min',
      state: { ...steve, expiresAt: new Date(now + 120_000).toISOString() },
      title: null,
    },
    {
      name: 'signed out',
      state: { mode: 'none', username: '', offlineUsername: '', uuid: '' },
      title: 'Aucun compte connecté',
    },
    {
      name: 'offline',
      state: { mode: 'offline', username: 'x', offlineUsername: 'x', uuid: '' },
      title: 'Connexion requise',
    },
    {
      name: 'custom expired',
      state: {
        mode: 'custom',
        username: 'c',
        offlineUsername: '',
        uuid: '',
        expiresAt: new Date(now - 1).toISOString(),
      },
      title: 'Session Orvex expirée',
    },
    {
      name: 'custom expiring in 1 h',
      state: {
        mode: 'custom',
        username: 'c',
        offlineUsername: '',
        uuid: '',
        expiresAt: new Date(now + 3600_000).toISOString(),
      },
      title: null,
    },
  ])('account check: $name', async ({ state, title }) => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(now);
    setup();
    useAuthStore.setState({ state: state as AuthState });
    const run = runLaunchFlow(() => undefined);
    if (title === null) {
      await expect(run).resolves.toBeTruthy();
    } else {
      expect((await failureOf(run)).title).toBe(title);
      expect(commands()).toEqual([]);
    }
    if (state.mode === 'custom' && title === null) {
      expect(console.warn).toHaveBeenCalledWith(
        'Rafraîchissement automatique échoué, on continue avec le token existant.',
      );
    }
  });

  it.each([
    { name: '1.05 GiB free for a 1 GiB pack fails', free: 1.05 * GiB, fails: true },
    { name: '1.2 GiB free passes', free: 1.2 * GiB, fails: false },
    { name: 'unknown free space passes', free: 'refuse', fails: false },
  ])('disk check: $name', async ({ free, fails }) => {
    const manifest = manifestFixture({
      files: [
        { path: 'mods/a.jar', sha256: 'a', size: 0.5 * GiB, url: 'u', platforms: null },
        { path: 'mods/b.jar', sha256: 'b', size: 0.5 * GiB, url: 'u', platforms: null },
      ],
    });
    setup(
      {
        check_disk_space: () => {
          if (free === 'refuse') throw new Error('statvfs refusé');
          return free;
        },
      },
      manifest,
    );
    const run = runLaunchFlow(() => undefined);
    if (!fails) return void (await expect(run).resolves.toBeTruthy());
    const error = await failureOf(run);
    expect(error.title).toBe('Espace disque insuffisant');
    expect(error.message).toBe('Le modpack nécessite ~1126 Mo mais seul 1075 Mo sont disponibles.');
    expect(commands()).not.toContain('sync_modpack');
  });

  it('skips the synchronisation with the cached manifest and sends its text unchanged', async () => {
    const cachedRaw = '{"id":"orvex-pack","extra":9007199254740993}';
    setup(
      {
        load_cached_signed_manifest: () => ({
          manifest: manifestFixture(),
          manifestRaw: cachedRaw,
          platform: 'linux-x64',
          cachedAt: 'x',
        }),
      },
      manifestFixture(),
      false,
    );
    const states: number[] = [];
    await runLaunchFlow((s) => states.push(s.step));
    expect(useSettingsStore.getState().settings.general.autoSyncBeforeLaunch).toBe(true);
    expect(commands()).not.toContain('sync_modpack');
    expect(states).not.toContain(3);
    expect(callOf('load_cached_signed_manifest')).toEqual({ platform: 'linux-x64' });
    expect(requestOf('launch_minecraft')!.manifestRaw).toBe(cachedRaw);
  });

  it.each([
    { missing: 0, corrupted: 3, text: 'L’installation n’est pas prête : 3 corrompu(s).' },
    { missing: 2, corrupted: 0, text: 'L’installation n’est pas prête : 2 fichier(s) manquant(s).' },
    { missing: 2, corrupted: 1, text: 'L’installation n’est pas prête : 2 fichier(s) manquant(s) et 1 corrompu(s).' },
  ])('an incomplete install ($missing/$corrupted) stops before the launch', async ({ missing, corrupted, text }) => {
    setup({
      verify_modpack: () => ({
        ...valid,
        valid: false,
        missing: Array(missing).fill('m'),
        corrupted: Array(corrupted).fill('c'),
      }),
    });
    const error = await failureOf(runLaunchFlow(() => undefined));
    expect(error.title).toBe('Modpack incomplet');
    expect(error.message).toBe(text);
    expect(commands()).not.toContain('launch_minecraft');
  });

  it.each([
    { refusal: 'Autorisation launcher refusée par le backend (403)', title: 'Autorisation launcher refusée' },
    {
      refusal: 'java: exec format error',
      title: 'Lancement de Minecraft échoué',
      message: 'Java n’a pas pu démarrer : java: exec format error',
    },
  ])('maps the launch refusal "$refusal"', async ({ refusal, title, message }) => {
    setup({
      launch_minecraft: () => {
        throw new Error(refusal);
      },
    });
    const error = await failureOf(runLaunchFlow(() => undefined));
    expect(error.title).toBe(title);
    if (message) expect(error.message).toBe(message);
    expect(useProfilesStore.getState().profiles[0]!.lastUsedAt).toBeUndefined();
  });

  it('records a failed synchronisation and stops with its text', async () => {
    setup({
      sync_modpack: () => {
        throw new Error('Signature du manifest invalide');
      },
    });
    const error = await failureOf(runLaunchFlow(() => undefined));
    expect(error.title).toBe('Synchronisation échouée');
    expect(error.message).toBe('Signature du manifest invalide');
    expect(useModpackStore.getState()).toMatchObject({ status: 'failed', error: 'Signature du manifest invalide' });
  });

  it('refuses an unpublished pack and an unsupported platform', async () => {
    setup({}, manifestFixture({ pack: { label: '', expectedModsCount: 0, sourceAvailable: false, warnings: [] } }));
    expect((await failureOf(runLaunchFlow(() => undefined))).title).toBe('Modpack non disponible');
    host!.handle('detect_platform', () => ({
      os: 'linux',
      arch: 'arm64',
      platform: 'linux-arm64',
      version: '',
      name: '',
      supported: false,
    }));
    const error = await failureOf(runLaunchFlow(() => undefined));
    expect(error.message).toBe('Le launcher Orvex Ulmar n’est pas disponible pour linux-arm64.');
    expect(error.action).toBe(
      'Utilisez un PC Windows 64-bit, un Mac (Intel ou Apple Silicon) ou un Linux 64-bit (x64). Pour toute question : contact@orvex.test.',
    );
  });
});

describe('withRetry', () => {
  it('waits 1000 then 2000 ms on network failures and ends with the third', async () => {
    vi.useFakeTimers();
    const task = vi.fn(() => Promise.reject(new Error(`Request timeout #${task.mock.calls.length}`)));
    const run = withRetry(task);
    const outcome = run.catch((e: Error) => e);
    await vi.advanceTimersByTimeAsync(0);
    expect(task).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(999);
    expect(task).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(task).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1999);
    expect(task).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(task).toHaveBeenCalledTimes(3);
    expect((await outcome).message).toBe('Request timeout #3');
    expect(vi.mocked(console.warn).mock.calls).toEqual([
      ['[LaunchFlow] Retry 1/2 after 1000ms: Request timeout #1'],
      ['[LaunchFlow] Retry 2/2 after 2000ms: Request timeout #2'],
    ]);
  });

  it('fails at once on a refusal that is not the network, and returns a later success', async () => {
    vi.useFakeTimers();
    const refused = vi.fn(() => Promise.reject(new Error('Manifest en cache refusé')));
    await expect(withRetry(refused)).rejects.toThrow('Manifest en cache refusé');
    expect(refused).toHaveBeenCalledTimes(1);
    expect(console.warn).not.toHaveBeenCalled();

    let n = 0;
    // A bare text for a reason counts as well: withRetry reads it as the failure's message.
    // eslint-disable-next-line @typescript-eslint/prefer-promise-reject-errors -- the text itself is under test
    const flaky = () => (n++ === 0 ? Promise.reject('ECONNRESET') : Promise.resolve('ok'));
    const run = withRetry(flaky);
    await vi.advanceTimersByTimeAsync(1000);
    await expect(run).resolves.toBe('ok');
  });
});

describe('launcher errors', () => {
  it('has the 24 entries', () => {
    expect(Object.keys(launcherErrors)).toHaveLength(24);
    expect(launcherErrors.JAVA_NOT_FOUND.action).toBe(
      `Installez Java 21 (recommandé) depuis ${javaDownloadSite} ou via votre gestionnaire de paquets. Puis indiquez le chemin dans Paramètres → Java.`,
    );
    expect(launcherErrors.NOT_LOGGED_IN).toBeInstanceOf(Error);
    expect(launcherErrors.NOT_LOGGED_IN.name).toBe('LauncherError');
  });

  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each([
    { name: 'empty text', value: '', message: 'Java n’a pas pu démarrer : ""' },
    { name: 'text', value: 'boom', message: 'Java n’a pas pu démarrer : boom' },
    { name: 'error', value: new Error('panne'), message: 'Java n’a pas pu démarrer : panne' },
    { name: 'object', value: { code: 7 }, message: 'Java n’a pas pu démarrer : {"code":7}' },
    { name: 'circular object', value: circular, message: 'Java n’a pas pu démarrer : Erreur interne du launcher.' },
    { name: 'undefined', value: undefined, message: 'Java n’a pas pu démarrer : Erreur interne du launcher.' },
  ])('toLauncherError of $name', ({ value, message }) => {
    const error = toLauncherError(value);
    expect(error.title).toBe('Lancement de Minecraft échoué');
    expect(error.message).toBe(message);
  });

  it('passes a LauncherError through', () => {
    expect(toLauncherError(launcherErrors.NO_PROFILE)).toBe(launcherErrors.NO_PROFILE);
  });

  it('applyProfileDefaults fills only what the profile lacks', () => {
    const base = useProfilesStore.getState().profiles[0]!;
    expect(applyProfileDefaults({ ...base, gameDir: '' }, '/i', 7000, 3000)).toMatchObject({
      gameDir: '/i',
      minMemoryMb: 4096,
      maxMemoryMb: 6144,
    });
    const bare = { ...base, gameDir: '/g' } as Partial<typeof base>;
    delete bare.minMemoryMb;
    delete bare.maxMemoryMb;
    expect(applyProfileDefaults(bare as typeof base, '/i', 7000, 3000)).toMatchObject({
      gameDir: '/g',
      minMemoryMb: 3000,
      maxMemoryMb: 7000,
    });
  });
});
