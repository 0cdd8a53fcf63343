// Fresh stores and a fresh host for each page test: the stores are page-wide singletons.
import { useAuthStore } from '../auth/authStore';
import { useModpackStore, initialModpackState } from '../stores/modpackStore';
import { builtInProfile, DEFAULT_PROFILE_ID, useProfilesStore } from '../stores/profilesStore';
import { defaultSettings, useSettingsStore } from '../stores/settingsStore';
import { emptyAuthState } from '../native';

// The persistent store's handle stays open across tests; its calls reach whichever fake host is
// installed at the time.
export function freshStores(): void {
  useAuthStore.setState({ initialized: false, state: { ...emptyAuthState }, accounts: [] });
  useSettingsStore.setState({ initialized: false, settings: defaultSettings() });
  useProfilesStore.setState({
    initialized: false,
    profiles: [builtInProfile()],
    selectedProfileId: DEFAULT_PROFILE_ID,
  });
  useModpackStore.setState({ ...initialModpackState });
}
