import { useEffect, useState } from 'react';
import { isNewerVersion } from '../api';
import { shellLogs } from '../i18n/fr';
import { appVersion, checkForUpdate, isDesktopHost, type UpdateCheckResult } from '../native';

// One update check inside the host: the result when it offers a version newer than the running one.
export async function checkLauncherUpdate(): Promise<UpdateCheckResult | null> {
  if (!isDesktopHost()) return null;
  try {
    const [result, current] = await Promise.all([checkForUpdate(), appVersion()]);
    return result && result.available && isNewerVersion(result.version, current) ? result : null;
  } catch (error) {
    console.debug(shellLogs.checkFailed, error);
    return null;
  }
}

export interface LauncherUpdateState {
  available: boolean;
  version: string | null;
  critical: boolean;
}

export function useLauncherUpdate(): LauncherUpdateState {
  const [state, setState] = useState<LauncherUpdateState>({ available: false, version: null, critical: false });
  useEffect(() => {
    let mounted = true;
    void checkLauncherUpdate().then((result) => {
      if (mounted && result)
        setState({ available: true, version: result.version ?? null, critical: result.critical === true });
    });
    return () => {
      mounted = false;
    };
  }, []);
  return state;
}
