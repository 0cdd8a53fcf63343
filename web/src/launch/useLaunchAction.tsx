import { useCallback, useState } from 'react';
import { notify } from '../components/notices';
import { launchTexts } from '../i18n/launch';
import { setPresence } from '../stores/settingsStore';
import { ErrorModal } from './ErrorModal';
import { toLauncherError } from './errors';
import { initialLaunchFlowState, runLaunchFlow, type LaunchFlowState } from './flow';
import { LaunchModal } from './LaunchModal';

export interface LaunchAction {
  state: LaunchFlowState;
  launching: boolean;
  shownError: string | null;
  launch: () => Promise<void>;
  hideLaunch: () => void;
  clearError: () => void;
}

// The launch button's action: the flow between its two modals, with the Discord activity around it.
export function useLaunchAction(criticalUpdate: boolean): LaunchAction {
  const [state, setState] = useState<LaunchFlowState>(initialLaunchFlowState);
  const [launching, setLaunching] = useState(false);
  const [shownError, setShownError] = useState<string | null>(null);

  const launch = useCallback(async () => {
    if (criticalUpdate) {
      notify.error(launchTexts.criticalUpdate);
      return;
    }
    await setPresence('launching');
    setShownError(null);
    setState(initialLaunchFlowState());
    setLaunching(true);
    try {
      await runLaunchFlow((next) => setState(next));
      notify.success(launchTexts.launched);
      setLaunching(false);
    } catch (failure) {
      void setPresence('clear');
      const error = toLauncherError(failure);
      setLaunching(false);
      setShownError(error.message);
      setState((s) => ({ ...s, error: { title: error.title, message: error.message, action: error.action } }));
    }
  }, [criticalUpdate]);

  const hideLaunch = useCallback(() => setLaunching(false), []);
  const clearError = useCallback(() => setShownError(null), []);
  return { state, launching, shownError, launch, hideLaunch, clearError };
}

export function LaunchModals({ action }: { action: LaunchAction }) {
  const { state, launching, shownError } = action;
  return (
    <>
      <LaunchModal open={launching} onClose={action.hideLaunch} step={state.step} steps={state.steps} />
      <ErrorModal
        open={shownError !== null && !launching}
        onClose={action.clearError}
        title={state.error?.title}
        message={state.error?.message || shownError || ''}
        details={state.error?.action}
        onRetry={() => void action.launch()}
      />
    </>
  );
}
