import { notify } from '../../components/notices';
import { profilesTexts as t } from '../../i18n/profiles';
import type { MemoryWrite } from '../../memory/memory';
import type { LaunchProfile } from '../../native';
import { useProfilesStore } from '../../stores/profilesStore';
import { useSettingsStore } from '../../stores/settingsStore';

export const UNDO_MS = 5_000;

const profilesStore = () => useProfilesStore.getState();

// What the page does with the profiles; every edit saves the profile being edited at once.
export function useProfilesActions(selected: LaunchProfile) {
  const save = async (change: Partial<LaunchProfile>) => {
    // The latest copy: two edits in a row must not undo each other.
    const { profiles: now, selectedProfileId } = profilesStore();
    const base = now.find((p) => p.id === selected.id) ?? now.find((p) => p.id === selectedProfileId) ?? selected;
    const next = { ...base, ...change };
    await profilesStore().saveProfile(next);
    await useSettingsStore.getState().setLastProfileId(next.id);
  };

  const create = async () => {
    const profile = await profilesStore().createProfile();
    await profilesStore().selectProfile(profile.id);
    await useSettingsStore.getState().setLastProfileId(profile.id);
    notify.success(t.created);
  };

  const duplicate = async (id: string) => {
    await profilesStore().duplicateProfile(id);
    notify.success(t.duplicated);
  };

  // Gone at once, back with "Annuler" for a few seconds.
  const remove = async (profile: LaunchProfile) => {
    await profilesStore().deleteProfile(profile.id);
    notify.undo({
      content: (
        <>
          {t.removedBefore}
          <strong>{profile.name}</strong>
          {t.removedAfter}
        </>
      ),
      actionLabel: t.undo,
      durationMs: UNDO_MS,
      onAction: () => {
        void profilesStore()
          .saveProfile(profile)
          .then(() => notify.success(t.restored(profile.name)));
      },
    });
  };

  const picked = async (field: 'javaPath' | 'gameDir', folder: string, notice: string) => {
    await save({ [field]: folder });
    notify.success(notice);
  };

  const writeMemory = (write: MemoryWrite) => {
    const change: Partial<LaunchProfile> = { minMemoryMb: write.minMemoryMb };
    if (write.maxMemoryMb !== undefined) change.maxMemoryMb = write.maxMemoryMb;
    void save(change);
  };

  const select = (id: string) => void profilesStore().selectProfile(id);

  return { save, create, duplicate, remove, picked, writeMemory, select };
}

export type ProfilesActions = ReturnType<typeof useProfilesActions>;
