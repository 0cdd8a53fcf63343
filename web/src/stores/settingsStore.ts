import { create } from 'zustand';
import { isDesktopHost, presenceService, readStoreValue, writeStoreValue } from '../native';
import { sharedHydration } from './hydration';
import { useModpackStore } from './modpackStore';

export const SETTINGS_KEY = 'settings';

export interface GeneralSettings {
  // 'fr' or 'en'; a stored value is kept as it is.
  language: string;
  theme: string;
  installRoot: string;
  autoSyncBeforeLaunch: boolean;
  deltaUpdates: boolean;
  maxConcurrentDownloads: number;
  telemetryConsent: boolean;
  discordRichPresence: boolean;
  [key: string]: unknown;
}

export interface JavaSettings {
  path: string;
  preferredVersion: number;
  minMemoryMb: number;
  maxMemoryMb: number;
  jvmArgs: string[];
  jvmOptimized: boolean;
  memoryUserSet: boolean;
  [key: string]: unknown;
}

export interface LauncherSettings {
  general: GeneralSettings;
  java: JavaSettings;
  lastProfileId: string | null;
  setupCompleted: boolean;
  privacyAccepted: boolean;
  legalAcceptedVersion: string | null;
  ageConfirmed: boolean;
}

export function defaultSettings(): LauncherSettings {
  return {
    general: {
      language: 'fr',
      theme: 'dark',
      installRoot: '',
      autoSyncBeforeLaunch: true,
      deltaUpdates: true,
      maxConcurrentDownloads: 4,
      telemetryConsent: false,
      discordRichPresence: true,
    },
    java: {
      path: '',
      preferredVersion: 21,
      minMemoryMb: 4096,
      maxMemoryMb: 6144,
      jvmArgs: ['-XX:+UseG1GC', '-XX:+ParallelRefProcEnabled', '-Dfile.encoding=UTF-8'],
      jvmOptimized: true,
      memoryUserSet: false,
    },
    lastProfileId: null,
    setupCompleted: false,
    privacyAccepted: false,
    legalAcceptedVersion: null,
    ageConfirmed: false,
  };
}

type Stored = Partial<Record<keyof LauncherSettings, unknown>>;

function objectOrEmpty(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

// Stored fields override the defaults field by field; nothing is validated.
export function overlaySettings(stored: Stored): LauncherSettings {
  const d = defaultSettings();
  const flag = <K extends keyof LauncherSettings>(key: K): LauncherSettings[K] =>
    stored[key] === undefined || stored[key] === null ? d[key] : (stored[key] as LauncherSettings[K]);
  return {
    general: { ...d.general, ...objectOrEmpty(stored.general) },
    java: { ...d.java, ...objectOrEmpty(stored.java) },
    lastProfileId: flag('lastProfileId'),
    setupCompleted: flag('setupCompleted'),
    privacyAccepted: flag('privacyAccepted'),
    legalAcceptedVersion: flag('legalAcceptedVersion'),
    ageConfirmed: flag('ageConfirmed'),
  };
}

export interface SettingsState {
  initialized: boolean;
  settings: LauncherSettings;
  hydrate(): Promise<void>;
  patchGeneral(patch: Partial<GeneralSettings>): Promise<void>;
  patchJava(patch: Partial<JavaSettings>): Promise<void>;
  setJavaPath(path: string): Promise<void>;
  setLastProfileId(id: string): Promise<void>;
  markSetupCompleted(): Promise<void>;
  markLegalAccepted(version: string): Promise<void>;
  reset(): Promise<void>;
}

export const useSettingsStore = create<SettingsState>()((set, get) => {
  const commit = async (settings: LauncherSettings) => {
    set({ settings });
    await writeStoreValue(SETTINGS_KEY, settings);
  };
  const update = (change: (s: LauncherSettings) => Partial<LauncherSettings>) => {
    const current = get().settings;
    return commit({ ...current, ...change(current) });
  };
  return {
    initialized: false,
    settings: defaultSettings(),

    hydrate: sharedHydration(
      () => get().initialized,
      async () => {
        const stored = await readStoreValue<Stored | null>(SETTINGS_KEY, null);
        if (stored && typeof stored === 'object') set({ settings: overlaySettings(stored) });
        set({ initialized: true });
      },
    ),

    patchGeneral(patch) {
      const current = get().settings.general;
      if ('installRoot' in patch && patch.installRoot !== current.installRoot) {
        useModpackStore.getState().setInstallPath(null);
      }
      return update((s) => ({ general: { ...s.general, ...patch } }));
    },
    patchJava: (patch) => update((s) => ({ java: { ...s.java, ...patch } })),
    setJavaPath: (path) => update((s) => ({ java: { ...s.java, path } })),
    setLastProfileId: (id) => update(() => ({ lastProfileId: id })),
    markSetupCompleted: () => update(() => ({ setupCompleted: true })),
    markLegalAccepted: (version) =>
      update(() => ({ privacyAccepted: true, ageConfirmed: true, legalAcceptedVersion: version })),
    reset() {
      useModpackStore.getState().setInstallPath(null);
      return commit(defaultSettings());
    },
  };
});

// 'launching' for the activity of a launch; any other text clears it.
export type PresenceRequest = string | { enabled: boolean };

// The Discord activity switch; it never fails and does nothing outside the host.
export async function setPresence(request: PresenceRequest): Promise<void> {
  if (!isDesktopHost()) return;
  try {
    if (typeof request === 'object') await presenceService.setEnabled(request.enabled);
    else if (request === 'launching') await presenceService.setLaunching();
    else await presenceService.clear();
  } catch {
    // The activity is a courtesy; a refused call changes nothing the player relies on.
  }
}
