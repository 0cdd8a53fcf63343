import { create } from 'zustand';
import { readStoreValue, writeStoreValue, type LaunchProfile } from '../native';
import { profileTexts } from '../i18n/fr';
import { sharedHydration } from './hydration';

export const PROFILES_KEY = 'profiles';
export const DEFAULT_PROFILE_ID = 'default';

export interface ProfilesRecord {
  profiles: LaunchProfile[];
  selectedProfileId: string;
}

const pageLoadedAt = new Date().toISOString();

export function builtInProfile(): LaunchProfile {
  return {
    id: DEFAULT_PROFILE_ID,
    name: profileTexts.defaultName,
    gameDir: '',
    minMemoryMb: 4096,
    maxMemoryMb: 6144,
    jvmArgs: ['-XX:+UseG1GC'],
    minecraftArgs: [],
    createdAt: pageLoadedAt,
  };
}

// Ids come from the clock in milliseconds; two profiles made in the same millisecond would share
// one, so a clash takes the next free millisecond.
let lastIdMs = 0;
export function newProfileId(existing: readonly LaunchProfile[]): string {
  let ms = Math.max(Date.now(), lastIdMs + 1);
  const taken = new Set(existing.map((p) => p.id));
  while (taken.has(`profile-${ms}`)) ms++;
  lastIdMs = ms;
  return `profile-${ms}`;
}

// A profile made by the player: the default memory, no arguments of its own.
function newProfile(existing: readonly LaunchProfile[]): LaunchProfile {
  return {
    id: newProfileId(existing),
    name: profileTexts.newName,
    gameDir: '',
    minMemoryMb: 4096,
    maxMemoryMb: 6144,
    jvmArgs: [],
    minecraftArgs: [],
    createdAt: new Date().toISOString(),
  };
}

export interface ProfilesState extends ProfilesRecord {
  initialized: boolean;
  hydrate(): Promise<void>;
  selectProfile(id: string): Promise<void>;
  saveProfile(profile: LaunchProfile): Promise<void>;
  createProfile(): Promise<LaunchProfile>;
  duplicateProfile(id: string): Promise<void>;
  deleteProfile(id: string): Promise<void>;
  touchProfile(id: string): Promise<void>;
}

export const useProfilesStore = create<ProfilesState>()((set, get) => {
  // Memory first, then the whole record.
  const commit = async (next: ProfilesRecord) => {
    set(next);
    await writeStoreValue(PROFILES_KEY, { profiles: next.profiles, selectedProfileId: next.selectedProfileId });
  };
  return {
    initialized: false,
    profiles: [builtInProfile()],
    selectedProfileId: DEFAULT_PROFILE_ID,

    hydrate: sharedHydration(
      () => get().initialized,
      async () => {
        const stored = await readStoreValue<Partial<ProfilesRecord> | null>(PROFILES_KEY, null);
        if (stored && Array.isArray(stored.profiles) && stored.profiles.length > 0) {
          set({
            profiles: stored.profiles,
            selectedProfileId: stored.selectedProfileId || stored.profiles[0]!.id,
          });
        }
        set({ initialized: true });
      },
    ),

    selectProfile: (id) => commit({ profiles: get().profiles, selectedProfileId: id }),

    saveProfile(profile) {
      const profiles = get().profiles;
      const at = profiles.findIndex((p) => p.id === profile.id);
      const next = at >= 0 ? profiles.map((p, i) => (i === at ? profile : p)) : [...profiles, profile];
      return commit({ profiles: next, selectedProfileId: profile.id });
    },

    async createProfile() {
      const profiles = get().profiles;
      const profile = newProfile(profiles);
      await commit({ profiles: [...profiles, profile], selectedProfileId: profile.id });
      return profile;
    },

    async duplicateProfile(id) {
      const profiles = get().profiles;
      const source = profiles.find((p) => p.id === id);
      if (!source) return;
      const copy: LaunchProfile = {
        ...source,
        id: newProfileId(profiles),
        name: source.name + profileTexts.copySuffix,
        createdAt: new Date().toISOString(),
      };
      delete copy.lastUsedAt;
      await commit({ profiles: [...profiles, copy], selectedProfileId: copy.id });
    },

    deleteProfile(id) {
      const { profiles, selectedProfileId } = get();
      let next = profiles.filter((p) => p.id !== id);
      if (next.length === 0) next = [builtInProfile()];
      const selected = next.some((p) => p.id === selectedProfileId) ? selectedProfileId : next[0]!.id;
      return commit({ profiles: next, selectedProfileId: selected });
    },

    touchProfile(id) {
      const now = new Date().toISOString();
      const { profiles, selectedProfileId } = get();
      return commit({
        profiles: profiles.map((p) => (p.id === id ? { ...p, lastUsedAt: now } : p)),
        selectedProfileId,
      });
    },
  };
});
