import { useEffect, useState } from 'react';
import { fetchManifest, isNewerVersion } from '../api';
import { shellLogs } from '../i18n/fr';
import { useModpackStore } from '../stores/modpackStore';

export const FIRST_CHECK_MS = 30_000;
export const CHECK_EVERY_MS = 600_000;

export interface ModpackWatch {
  updateAvailable: boolean;
  latestVersion: string | null;
  currentVersion: string | null;
  lastChecked: Date | null;
  checking: boolean;
}

export function useModpackUpdateWatcher(): ModpackWatch {
  const currentVersion = useModpackStore((s) => s.manifest?.version ?? null);
  const [watch, setWatch] = useState<Omit<ModpackWatch, 'currentVersion'>>({
    updateAvailable: false,
    latestVersion: null,
    lastChecked: null,
    checking: false,
  });

  useEffect(() => {
    let mounted = true;
    const check = async () => {
      if (currentVersion === null) return;
      setWatch((w) => ({ ...w, checking: true }));
      try {
        const { manifest } = await fetchManifest();
        if (!mounted) return;
        const latest = manifest.version ?? null;
        const newer = isNewerVersion(latest, currentVersion);
        setWatch((w) => ({ ...w, latestVersion: latest, lastChecked: new Date(), updateAvailable: newer }));
        if (newer && latest) console.info(shellLogs.newModpack(latest, currentVersion));
      } catch {
        // A failed check changes nothing; the next one follows the schedule.
      } finally {
        if (mounted) setWatch((w) => ({ ...w, checking: false }));
      }
    };
    let every: ReturnType<typeof setInterval> | undefined;
    const first = setTimeout(() => {
      void check();
      every = setInterval(() => void check(), CHECK_EVERY_MS);
    }, FIRST_CHECK_MS);
    return () => {
      mounted = false;
      clearTimeout(first);
      if (every) clearInterval(every);
    };
  }, [currentVersion]);

  return { ...watch, currentVersion };
}
