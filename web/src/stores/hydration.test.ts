import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useAuthStore } from '../auth/authStore';
import { installFakeHost } from '../native/testing/installFakeHost';
import type { AuthState } from '../native';
import { freshStores } from '../testing/resetStores';
import { useProfilesStore } from './profilesStore';
import { useSettingsStore } from './settingsStore';

const steve: AuthState = {
  mode: 'microsoft',
  username: 'Steve',
  offlineUsername: '',
  uuid: 'uuid-steve',
  accessToken: 'access-steve',
  refreshToken: 'refresh-steve',
  userType: 'msa',
};

// A store file with a little of everything, the session's tokens encrypted by the fake vault.
async function storeFile(): Promise<Record<string, unknown>> {
  const maker = installFakeHost();
  await useAuthStore.getState().setMicrosoft(steve);
  maker.remove();
  freshStores();
  return {
    ...maker.file(),
    settings: { general: { language: 'en' } },
    profiles: { profiles: [{ id: 'profile-1', name: 'A' }], selectedProfileId: 'profile-1' },
  };
}

interface Case {
  keys: string[];
  hydrate(): Promise<void>;
  initialized(): boolean;
  // What hydration read from the file, as memory shows it.
  hydrated(): unknown;
  // A change the player makes after start-up, and how memory shows it.
  change(): Promise<void>;
  changed(): unknown;
}

const cases: [string, Case][] = [
  [
    'settings',
    {
      keys: ['settings'],
      hydrate: () => useSettingsStore.getState().hydrate(),
      initialized: () => useSettingsStore.getState().initialized,
      hydrated: () => useSettingsStore.getState().settings.general.language,
      change: () => useSettingsStore.getState().patchGeneral({ language: 'fr' }),
      changed: () => useSettingsStore.getState().settings.general.language,
    },
  ],
  [
    'profiles',
    {
      keys: ['profiles'],
      hydrate: () => useProfilesStore.getState().hydrate(),
      initialized: () => useProfilesStore.getState().initialized,
      hydrated: () => useProfilesStore.getState().selectedProfileId,
      change: async () => void (await useProfilesStore.getState().createProfile()),
      changed: () => useProfilesStore.getState().profiles.length,
    },
  ],
  [
    'accounts',
    {
      keys: ['auth', 'ou_accounts'],
      hydrate: () => useAuthStore.getState().hydrate(),
      initialized: () => useAuthStore.getState().initialized,
      hydrated: () => useAuthStore.getState().state.accessToken,
      change: () => useAuthStore.getState().clear(),
      changed: () => useAuthStore.getState().state.mode,
    },
  ],
];

let host: ReturnType<typeof installFakeHost> | undefined;
beforeEach(() => freshStores());
afterEach(() => {
  host?.remove();
  host = undefined;
});

const reads = (key: string) => host!.calls.filter((c) => c.cmd === 'plugin:store|get' && c.args.key === key).length;
const decryptions = () => host!.calls.filter((c) => c.cmd === 'decrypt_token').length;

describe.each(cases)('the %s store hydrated twice', (_name, store) => {
  it('reads once for two callers at the same time, and nothing once it is hydrated', async () => {
    host = installFakeHost({ file: await storeFile() });
    const first = store.hydrate();
    const second = store.hydrate();
    expect(second).toBe(first);
    await Promise.all([first, second]);
    expect(store.initialized()).toBe(true);
    const hydrated = store.hydrated();
    expect(hydrated).toBeTruthy();
    expect(store.keys.map(reads)).toEqual(store.keys.map(() => 1));
    const decrypted = decryptions();

    // A later call (App mounted after the page's start) must not put the file's value back over a
    // change made since.
    await store.change();
    const changed = store.changed();
    const callsBefore = host.calls.filter((c) => c.cmd === 'plugin:store|get').length;
    await store.hydrate();
    expect(host.calls.filter((c) => c.cmd === 'plugin:store|get').length).toBe(callsBefore);
    expect(decryptions()).toBe(decrypted);
    expect(store.changed()).toEqual(changed);
  });

  it('tries again after a read that failed', async () => {
    host = installFakeHost({ file: await storeFile() });
    // The first read of the file fails, the later ones answer from it.
    let failures = 1;
    const file = host.file();
    host.handle('plugin:store|get', ({ key }) => {
      if (failures-- > 0) throw new Error('fichier illisible');
      const k = String(key);
      return k in file ? [file[k], true] : [null, false];
    });
    await expect(store.hydrate()).rejects.toThrow('fichier illisible');
    expect(store.initialized()).toBe(false);
    await store.hydrate();
    expect(store.initialized()).toBe(true);
    expect(store.hydrated()).toBeTruthy();
  });
});
