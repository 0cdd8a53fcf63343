import { lazy, Suspense, useEffect, useRef, useState } from 'react';
import { useAuthStore } from '../auth/authStore';
import { notify } from '../components/notices';
import { setLanguage } from '../i18n/catalogue';
import { shellLogs, shellTexts } from '../i18n/fr';
import {
  isDesktopHost,
  listenNative,
  takeStoreResetNotice,
  type DownloadProgress,
  type LauncherErrorPayload,
} from '../native';
import { useModpackStore } from '../stores/modpackStore';
import { useProfilesStore } from '../stores/profilesStore';
import { setPresence, useSettingsStore } from '../stores/settingsStore';
import { BootSplash } from './BootSplash';
import { LoadingScreen } from './LoadingScreen';
import { hydrateStores } from './startup';
import { windowAction } from '../native';
import { installDragRegions } from './windowControls';
import { WindowButtons } from './WindowButtons';

export const SPLASH_KEY = 'ou-splash-shown';

// The router, the sign-in page and the frame.
const loadRoutedApp = () => import('./RoutedApp');
const RoutedApp = lazy(loadRoutedApp);

function initialView(): 'splash' | 'app' {
  try {
    return window.sessionStorage.getItem(SPLASH_KEY) === '1' ? 'app' : 'splash';
  } catch {
    return 'splash';
  }
}

function useHydration(): boolean {
  const settingsReady = useSettingsStore((s) => s.initialized);
  const profilesReady = useProfilesStore((s) => s.initialized);
  const authReady = useAuthStore((s) => s.initialized);
  useEffect(() => {
    let mounted = true;
    const fail = (error: unknown) => {
      if (!mounted) return;
      console.error(error);
      notify.error(shellTexts.initFailed);
    };
    for (const hydration of hydrateStores()) hydration.catch(fail);
    return () => {
      mounted = false;
    };
  }, []);
  return settingsReady && profilesReady && authReady;
}

function useHostEvents(): void {
  useEffect(() => {
    let mounted = true;
    const ends: (() => void)[] = [];
    const keep = (end: () => void) => (mounted ? ends.push(end) : end());
    const refused = (error: unknown) => mounted && console.error(error);
    void listenNative<DownloadProgress>('download_progress', (payload) => {
      if (mounted) useModpackStore.getState().setProgress(payload);
    }).then(keep, refused);
    void listenNative<LauncherErrorPayload>('launcher_error', (payload) => {
      if (!mounted) return;
      useModpackStore.getState().setError(payload.message);
      notify.error(payload.message);
    }).then(keep, refused);
    return () => {
      mounted = false;
      ends.splice(0).forEach((end) => end());
    };
  }, []);
}

export function App() {
  const ready = useHydration();
  const [view, setView] = useState(initialView);
  const language = useSettingsStore((s) => s.settings.general.language);
  const presence = useSettingsStore((s) => s.settings.general.discordRichPresence);
  const settingsReady = useSettingsStore((s) => s.initialized);
  const shownWhenReady = useRef(false);

  // The frame's chunk is needed once the stores are ready (at once when this window session has had
  // its splash, after the splash otherwise): it loads then, not while the stores and the first
  // screen are still being made.
  useEffect(() => {
    if (ready || view === 'app') void loadRoutedApp();
  }, [ready, view]);

  // The host made the window hidden; the page shows it as soon as it runs.
  useEffect(() => {
    if (isDesktopHost()) void windowAction('show').catch(() => undefined);
    return installDragRegions();
  }, []);

  useEffect(() => setLanguage(language), [language]);

  useEffect(() => {
    if (settingsReady) void setPresence({ enabled: presence });
  }, [settingsReady, presence]);

  useHostEvents();

  useEffect(() => {
    if (!ready || shownWhenReady.current) return;
    shownWhenReady.current = true;
    if (takeStoreResetNotice()) notify.error(shellTexts.settingsReset);
    if (isDesktopHost()) {
      void windowAction('show').catch((error: unknown) => console.error(shellLogs.showFallbackFailed, error));
    }
  }, [ready]);

  if (!ready) {
    return (
      <>
        <WindowButtons />
        <LoadingScreen message={shellTexts.loadingConfig} />
      </>
    );
  }
  if (view === 'splash') {
    return (
      <>
        <WindowButtons />
        <BootSplash
          onDone={() => {
            try {
              window.sessionStorage.setItem(SPLASH_KEY, '1');
            } catch {
              // Without session storage the splash simply shows again on reload.
            }
            setView('app');
          }}
        />
      </>
    );
  }
  return (
    <Suspense fallback={<LoadingScreen message={shellTexts.loadingConfig} />}>
      <RoutedApp chrome={<WindowButtons />} />
    </Suspense>
  );
}
