import { useAuthStore } from '../auth/authStore';
import { isDesktopHost } from '../native';
import { useProfilesStore } from '../stores/profilesStore';
import { useSettingsStore } from '../stores/settingsStore';

// The settings, profiles and account stores, hydrated side by side; a store already hydrated, or
// being hydrated, is not read again.
export function hydrateStores(): Promise<void>[] {
  return [
    useSettingsStore.getState().hydrate(),
    useProfilesStore.getState().hydrate(),
    useAuthStore.getState().hydrate(),
  ];
}

// Inside the host, the page's start asks for what the first screen waits on before the first render:
// the stores (App joins the same hydration and reports its failure) and the window module that App's
// first show needs. The first render waits for the store's and the window's modules only, so that
// the host reads the store file while the page renders instead of after; a module that does not load
// holds nothing back (its caller reports it). In a browser nothing starts here.
export async function startBeforeFirstRender(): Promise<void> {
  if (!isDesktopHost()) return;
  for (const hydration of hydrateStores()) hydration.catch(() => undefined);
  await Promise.allSettled([import('../native/framework/store'), import('../native/framework/window')]);
}
