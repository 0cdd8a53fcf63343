import { useEffect, useRef, useState } from 'react';
import { notify } from '../../components/notices';
import { errorText } from '../../lib/errorText';
import { settingsTexts as t } from '../../i18n/settings';
import type { MemoryWrite } from '../../memory/memory';
import { usableRuntimes } from '../../memory/runtimes';
import { javaService, pickJavaRuntime } from '../../native';
import { useSettingsStore, type GeneralSettings, type JavaSettings } from '../../stores/settingsStore';
import type { JavaView } from './useSettingsData';

const store = () => useSettingsStore.getState();

// Every control writes the store at once; "Tester Java" detects again and reports.
export function useSettingsActions(showJava: (change: Partial<JavaView>) => void) {
  const [testing, setTesting] = useState(false);
  const live = useRef(true);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  const patchGeneral = (patch: Partial<GeneralSettings>) => void store().patchGeneral(patch);
  const patchJava = (patch: Partial<JavaSettings>) => void store().patchJava(patch);
  const writeMemory = (write: MemoryWrite) => patchJava({ ...write, memoryUserSet: true });

  const testJava = async () => {
    const path = store().settings.java.path;
    setTesting(true);
    try {
      const result = await javaService.detectRuntimes(path);
      const usable = usableRuntimes(result.runtimes);
      if (!live.current) return;
      const picked = pickJavaRuntime(result.runtimes, path);
      showJava({
        runtimes: usable,
        message:
          usable.length > 0 && picked
            ? t.testFound(usable.length, picked.path, picked.version)
            : t.testNone(result.runtimes.length),
      });
    } catch (failure) {
      if (live.current) showJava({ message: errorText(failure, t.testFailed) });
    } finally {
      if (live.current) setTesting(false);
    }
  };

  const reset = async () => {
    if (!window.confirm(t.resetConfirm)) return;
    await store().reset();
    notify.success(t.resetDone);
  };

  return { testing, patchGeneral, patchJava, writeMemory, testJava, reset };
}

export type SettingsActions = ReturnType<typeof useSettingsActions>;
