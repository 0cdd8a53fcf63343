import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '../native/testing/installFakeHost';
import { freshStores } from '../testing/resetStores';
import { useModpackStore } from './modpackStore';
import { useProfilesStore } from './profilesStore';
import { defaultSettings, setPresence, useSettingsStore } from './settingsStore';
import type { DownloadProgress, SyncResult } from '../native';

let host: ReturnType<typeof installFakeHost>;
function startHost(file: Record<string, unknown> = {}) {
  host = installFakeHost({ file });
  return host;
}

beforeEach(() => freshStores());
afterEach(() => {
  host?.remove();
  vi.useRealTimers();
});

describe('settings store', () => {
  it.each([
    ['an empty store file', {}, defaultSettings()],
    [
      'only one general field',
      { settings: { general: { deltaUpdates: false } } },
      { ...defaultSettings(), general: { ...defaultSettings().general, deltaUpdates: false } },
    ],
    [
      'null flags take their defaults, unknown general fields stay',
      { settings: { setupCompleted: null, lastProfileId: 'p', general: { future: 1 }, java: { path: '/j' } } },
      {
        ...defaultSettings(),
        lastProfileId: 'p',
        general: { ...defaultSettings().general, future: 1 },
        java: { ...defaultSettings().java, path: '/j' },
      },
    ],
  ])('hydrates %s and writes nothing', async (_name, file, expected) => {
    startHost(file);
    await useSettingsStore.getState().hydrate();
    expect(useSettingsStore.getState()).toMatchObject({ initialized: true, settings: expected });
    expect(host.calls.filter((c) => c.cmd === 'plugin:store|set')).toEqual([]);
  });

  it('writes the whole record after each change and drops unknown top-level fields', async () => {
    startHost({ settings: { stray: true, general: { language: 'en' } } });
    await useSettingsStore.getState().hydrate();
    await useSettingsStore.getState().patchJava({ maxMemoryMb: 8192 });
    await useSettingsStore.getState().markLegalAccepted('2024-06');
    const stored = host.file().settings as Record<string, unknown>;
    expect(stored).toEqual({
      ...defaultSettings(),
      general: { ...defaultSettings().general, language: 'en' },
      java: { ...defaultSettings().java, maxMemoryMb: 8192 },
      privacyAccepted: true,
      ageConfirmed: true,
      legalAcceptedVersion: '2024-06',
    });
  });

  it('a new install root clears the modpack install path, the same one does not', async () => {
    startHost({ settings: { general: { installRoot: '/games' } } });
    await useSettingsStore.getState().hydrate();
    useModpackStore.getState().setInstallPath('/games/pack/current');
    await useSettingsStore.getState().patchGeneral({ installRoot: '/games' });
    expect(useModpackStore.getState().installPath).toBe('/games/pack/current');
    await useSettingsStore.getState().patchGeneral({ deltaUpdates: false });
    expect(useModpackStore.getState().installPath).toBe('/games/pack/current');
    await useSettingsStore.getState().patchGeneral({ installRoot: '/other' });
    expect(useModpackStore.getState().installPath).toBeNull();
  });

  it('reset goes back to every default and clears the install path', async () => {
    startHost({ settings: { setupCompleted: true, general: { language: 'en' } } });
    await useSettingsStore.getState().hydrate();
    useModpackStore.getState().setInstallPath('/x');
    await useSettingsStore.getState().reset();
    expect(useSettingsStore.getState().settings).toEqual(defaultSettings());
    expect(host.file().settings).toEqual(defaultSettings());
    expect(useModpackStore.getState().installPath).toBeNull();
  });

  it('a failed write rejects after memory changed', async () => {
    startHost();
    host.handle('plugin:store|set', () => {
      throw new Error('disque plein');
    });
    await expect(useSettingsStore.getState().setJavaPath('/j')).rejects.toThrow('disque plein');
    expect(useSettingsStore.getState().settings.java.path).toBe('/j');
  });
});

describe('profiles store', () => {
  it('a first start keeps the built-in profile without writing it', async () => {
    startHost();
    await useProfilesStore.getState().hydrate();
    const { profiles, selectedProfileId, initialized } = useProfilesStore.getState();
    expect(initialized).toBe(true);
    expect(profiles.map((p) => [p.id, p.name, p.minMemoryMb, p.maxMemoryMb, p.jvmArgs])).toEqual([
      ['default', 'Profil principal', 4096, 6144, ['-XX:+UseG1GC']],
    ]);
    expect(selectedProfileId).toBe('default');
    expect(host.file()).toEqual({});
  });

  it('takes a stored list and falls back to its first profile when the selection is empty', async () => {
    const stored = [
      { id: 'profile-1', name: 'A' },
      { id: 'profile-2', name: 'B' },
    ];
    startHost({ profiles: { profiles: stored, selectedProfileId: '' } });
    await useProfilesStore.getState().hydrate();
    expect(useProfilesStore.getState().selectedProfileId).toBe('profile-1');
  });

  it('create, duplicate, touch and delete keep the record in the file', async () => {
    startHost();
    await useProfilesStore.getState().hydrate();
    const store = useProfilesStore.getState;
    await store().touchProfile('default');
    await store().duplicateProfile('default');
    const copy = store().profiles[1]!;
    expect(copy).toMatchObject({ name: 'Profil principal (copie)' });
    expect(copy.lastUsedAt).toBeUndefined();
    expect(store().selectedProfileId).toBe(copy.id);
    await store().duplicateProfile('missing');
    expect(store().profiles).toHaveLength(2);
    const created = await store().createProfile();
    expect(created).toMatchObject({ name: 'Nouveau profil', jvmArgs: [], minMemoryMb: 4096, maxMemoryMb: 6144 });
    expect(host.file().profiles).toEqual({ profiles: store().profiles, selectedProfileId: created.id });
    await store().deleteProfile(created.id);
    expect(store().selectedProfileId).toBe('default');
    await store().deleteProfile('default');
    await store().deleteProfile(copy.id);
    expect(store().profiles.map((p) => [p.id, p.name])).toEqual([['default', 'Profil principal']]);
    expect(store().selectedProfileId).toBe('default');
  });

  it('profiles made in one millisecond get distinct ids', async () => {
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ['Date'] });
    startHost();
    await useProfilesStore.getState().hydrate();
    const a = await useProfilesStore.getState().createProfile();
    const b = await useProfilesStore.getState().createProfile();
    await useProfilesStore.getState().duplicateProfile(a.id);
    const ids = useProfilesStore.getState().profiles.map((p) => p.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(a.id).toMatch(/^profile-\d+$/);
    expect(b.id).not.toBe(a.id);
  });
});

describe('modpack store', () => {
  const progress = (status: string, percentage: number): DownloadProgress => ({
    currentFile: 'mods/a.jar',
    percentage,
    downloaded: 1,
    total: 2,
    speed: 10,
    elapsed: 1,
    remaining: 1,
    completedFiles: 0,
    totalFiles: 1,
    status,
  });
  const result: SyncResult = {
    installedPath: '/p',
    downloadedFiles: 1,
    skippedFiles: 0,
    removedFiles: 0,
    manifestPath: '/m',
  };

  it('runs through a synchronisation', () => {
    const s = useModpackStore.getState;
    s().beginSync('/games/pack');
    expect(s()).toMatchObject({
      status: 'preparing',
      installPath: '/games/pack',
      error: null,
      progress: { percentage: 0, status: 'preparing', currentFile: '' },
    });
    s().setProgress(progress('downloading', 40));
    expect(s().status).toBe('downloading');
    s().completeSync(result);
    expect(s()).toMatchObject({
      status: 'completed',
      lastSync: result,
      installPath: '/p',
      progress: { percentage: 100, status: 'completed' },
    });
  });

  it('an error marks the run failed; clearing it leaves the phase', () => {
    const s = useModpackStore.getState;
    s().setError('oups');
    expect(s()).toMatchObject({ status: 'failed', error: 'oups', progress: null });
    s().setProgress(progress('downloading', 5));
    s().setError('encore');
    expect(s().progress?.status).toBe('failed');
    s().setError(null);
    expect(s()).toMatchObject({ status: 'failed', error: null });
    s().completeSync(result);
    useModpackStore.setState({ progress: null });
    s().completeSync(result);
    expect(s().progress).toBeNull();
  });
});

describe('setPresence', () => {
  it('outside the host makes no call', async () => {
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    await expect(setPresence('launching')).resolves.toBeUndefined();
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it('maps each request to its command and swallows refusals', async () => {
    startHost();
    await setPresence('launching');
    await setPresence('clear');
    await setPresence({ enabled: false });
    expect(host.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['set_discord_presence_launching', {}],
      ['clear_discord_presence', {}],
      ['set_discord_presence_enabled', { enabled: false }],
    ]);
  });
});
