import { useEffect, useReducer, useRef } from 'react';
import { notify } from '../../components/notices';
import { wizardTexts as t } from '../../i18n/wizard';
import { errorText } from '../../lib/errorText';
import { appPaths } from '../../modpack/native';
import { isDesktopHost, javaService, pickJavaRuntime } from '../../native';

export type JavaState = 'detecting' | 'found' | 'failed' | 'installing' | 'installed';

// What the Java step shows: where detection or installation stands, and the runtime it ended with.
export interface WizardJava {
  state: JavaState;
  path: string | null;
  version: string | null;
}

type JavaEvent =
  | { type: 'found'; path: string; version: string }
  | { type: 'installed'; path: string; version: string }
  | { type: 'installing' }
  | { type: 'failed' };

function reduce(java: WizardJava, event: JavaEvent): WizardJava {
  switch (event.type) {
    case 'found':
    case 'installed':
      return { state: event.type, path: event.path, version: event.version };
    case 'installing':
    case 'failed':
      return { ...java, state: event.type };
  }
}

// Detects Java at mount; on the Java step inside the launcher, a failed detection installs Java 21
// once by itself; later attempts are the player's.
export function useWizardJava(onJavaStep: boolean) {
  const [java, dispatch] = useReducer(reduce, { state: 'detecting', path: null, version: null });
  const live = useRef(true);
  const autoInstallStarted = useRef(false);

  useEffect(() => {
    live.current = true;
    void javaService.detectRuntimes('').then(
      (result) => {
        if (!live.current) return;
        const runtime = pickJavaRuntime(result.runtimes, null);
        dispatch(runtime ? { type: 'found', path: runtime.path, version: runtime.version } : { type: 'failed' });
      },
      () => live.current && dispatch({ type: 'failed' }),
    );
    return () => {
      live.current = false;
    };
  }, []);

  const install = async () => {
    dispatch({ type: 'installing' });
    try {
      const paths = await appPaths();
      const result = await javaService.installJavaRuntime(`${paths.javaDir}/21`);
      if (!live.current) return;
      dispatch({ type: 'installed', path: result.javaExecutable, version: `${result.version} (${result.provider})` });
      notify.success(t.installDone);
    } catch (failure) {
      if (!live.current) return;
      dispatch({ type: 'failed' });
      notify.error(t.installFailed(errorText(failure, t.unknownError)));
    }
  };

  useEffect(() => {
    if (!onJavaStep || java.state !== 'failed' || autoInstallStarted.current || !isDesktopHost()) return;
    autoInstallStarted.current = true;
    void install();
  }, [onJavaStep, java.state]);

  return { java, install };
}
