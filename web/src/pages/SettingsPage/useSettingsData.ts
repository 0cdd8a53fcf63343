import { useEffect, useReducer, useRef } from 'react';
import { settingsTexts as t } from '../../i18n/settings';
import { usableRuntimes } from '../../memory/runtimes';
import { useSystemInfo } from '../../memory/useSystemInfo';
import { javaService, pickJavaRuntime, type DetectedJavaRuntime } from '../../native';
import { useProfilesStore } from '../../stores/profilesStore';
import { useSettingsStore } from '../../stores/settingsStore';

// The detected Java 21 runtimes and the line that reports on them; a detection moves both.
export interface JavaView {
  runtimes: DetectedJavaRuntime[];
  message: string | null;
}

const merge = (view: JavaView, change: Partial<JavaView>): JavaView => ({ ...view, ...change });

// The settings page's state: the store's settings, the selected profile, the machine and its Java.
export function useSettingsData() {
  const settings = useSettingsStore((s) => s.settings);
  const profile = useProfilesStore((s) => s.profiles.find((p) => p.id === s.selectedProfileId) ?? s.profiles[0]);
  const system = useSystemInfo();
  const [java, showJava] = useReducer(merge, { runtimes: [], message: null });
  const autoPicked = useRef(false);
  const javaPath = settings.java.path;

  useEffect(() => {
    let current = true;
    void javaService.detectRuntimes(javaPath).then((result) => {
      if (!current) return;
      showJava(
        result.message
          ? { runtimes: usableRuntimes(result.runtimes), message: result.message }
          : { runtimes: usableRuntimes(result.runtimes) },
      );
      const picked = pickJavaRuntime(result.runtimes, javaPath);
      // Once per opening: a missing or stale default switches to the detected Java 21.
      if (picked && picked.path !== javaPath && !autoPicked.current) {
        autoPicked.current = true;
        void useSettingsStore.getState().patchJava({ path: picked.path });
        showJava({ message: t.autoPicked(picked.version) });
      }
    });
    return () => {
      current = false;
    };
  }, [javaPath]);

  return { settings, profile, system, java, showJava };
}
