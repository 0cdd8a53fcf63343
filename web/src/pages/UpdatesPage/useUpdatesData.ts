import { useCallback, useEffect, useReducer } from 'react';
import { fetchLauncherRelease, isNewerVersion, type BootstrapManifest } from '../../api';
import { version as buildVersion } from '../../config/build';
import { updatesTexts as t } from '../../i18n/updates';
import { errorText } from '../../lib/errorText';
import { appVersion, checkForUpdate, isDesktopHost, type UpdateCheckResult } from '../../native';

const noUpdate: UpdateCheckResult = { available: false, size: 0, critical: false };

interface UpdatesView {
  release: BootstrapManifest | null;
  // The host's offer, kept only when newer than the running launcher.
  update: UpdateCheckResult;
  localVersion: string;
  checking: boolean;
  error: string | null;
}

type UpdatesEvent =
  | { type: 'started' }
  | { type: 'release'; release: BootstrapManifest | null }
  | { type: 'checked'; version: string; result: UpdateCheckResult }
  | { type: 'failed'; error: string }
  | { type: 'ended' };

function reduce(view: UpdatesView, event: UpdatesEvent): UpdatesView {
  switch (event.type) {
    case 'started':
      return { ...view, checking: true, error: null };
    case 'release':
      return { ...view, release: event.release };
    case 'checked': {
      const offered = event.result?.available && isNewerVersion(event.result.version, event.version);
      return { ...view, localVersion: event.version, update: offered ? event.result : noUpdate };
    }
    case 'failed':
      return { ...view, error: event.error };
    case 'ended':
      return { ...view, checking: false };
  }
}

// The latest release and, inside the host, its update check; asked at the opening and on demand.
export function useUpdatesData(platformId: string | undefined) {
  const [view, dispatch] = useReducer(reduce, {
    release: null,
    update: noUpdate,
    localVersion: buildVersion,
    checking: false,
    error: null,
  });

  const check = useCallback(async () => {
    dispatch({ type: 'started' });
    try {
      dispatch({ type: 'release', release: await fetchLauncherRelease(platformId).catch(() => null) });
      if (isDesktopHost()) {
        const [version, result] = await Promise.all([appVersion(), checkForUpdate().catch(() => noUpdate)]);
        dispatch({ type: 'checked', version, result });
      }
    } catch (failure) {
      dispatch({ type: 'failed', error: errorText(failure, t.checkFailed) });
    } finally {
      dispatch({ type: 'ended' });
    }
  }, [platformId]);

  useEffect(() => {
    void check();
  }, [check]);

  return { ...view, check };
}
