import { useEffect, useState } from 'react';
import { usableRuntimes } from '../../memory/runtimes';
import { useSystemInfo } from '../../memory/useSystemInfo';
import { javaService, type DetectedJavaRuntime } from '../../native';
import { useProfilesStore } from '../../stores/profilesStore';
import { useSettingsStore } from '../../stores/settingsStore';

// The profiles, the one being edited, the machine and the Java 21 runtimes found for the setting.
export function useProfilesData() {
  const profiles = useProfilesStore((s) => s.profiles);
  const selectedId = useProfilesStore((s) => s.selectedProfileId);
  const javaPathSetting = useSettingsStore((s) => s.settings.java.path);
  const defaultMaxMb = useSettingsStore((s) => s.settings.java.maxMemoryMb);
  const system = useSystemInfo();
  const [runtimes, setRuntimes] = useState<DetectedJavaRuntime[]>([]);

  useEffect(() => {
    let current = true;
    void javaService.detectRuntimes(javaPathSetting).then((result) => {
      if (current) setRuntimes(usableRuntimes(result.runtimes));
    });
    return () => {
      current = false;
    };
  }, [javaPathSetting]);

  const selected = profiles.find((p) => p.id === selectedId) ?? profiles[0]!;
  return { profiles, selected, javaPathSetting, defaultMaxMb, system, runtimes };
}
