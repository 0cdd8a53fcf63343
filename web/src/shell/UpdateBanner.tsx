import { useEffect, useState } from 'react';
import { errorText } from '../lib/errorText';
import { IconDownload, IconRefresh } from '../components/icons';
import { notify } from '../components/notices';
import { shellTexts } from '../i18n/fr';
import { installUpdate, isDesktopHost, type UpdateCheckResult } from '../native';
import { checkLauncherUpdate } from './launcherUpdate';

// Shared by the banner and the critical modal: "Installation…" while it runs, usable again after a failure.
export function useInstallUpdate(onFailure: (message: string) => void) {
  const [installing, setInstalling] = useState(false);
  const install = async () => {
    if (!isDesktopHost() || installing) return;
    setInstalling(true);
    try {
      await installUpdate();
    } catch (failure) {
      onFailure(errorText(failure, ''));
    } finally {
      setInstalling(false);
    }
  };
  return { installing, install };
}

export function UpdateBanner() {
  const [result, setResult] = useState<UpdateCheckResult | null>(null);
  const { installing, install } = useInstallUpdate((message) => notify.error(shellTexts.updateFailed(message)));
  useEffect(() => {
    let mounted = true;
    void checkLauncherUpdate().then((found) => mounted && setResult(found));
    return () => {
      mounted = false;
    };
  }, []);
  if (!result) return null;
  const critical = result.critical === true;
  return (
    <div className="update-banner" data-critical={critical ? 'true' : undefined}>
      <strong className="update-banner-label">
        {critical ? shellTexts.updateRequired : shellTexts.updateAvailable}
      </strong>
      <span className="update-banner-text">
        {shellTexts.updateVersion(result.version ?? '')}
        {critical && shellTexts.updateRequiredSuffix}
        {result.notes ? ` · ${result.notes}` : ''}
      </span>
      <button
        type="button"
        className="ou-btn ou-btn-primary ou-btn-sm"
        disabled={installing}
        onClick={() => void install()}
      >
        {installing ? <IconRefresh size={14} /> : <IconDownload size={14} />}
        {installing ? shellTexts.installing : shellTexts.install}
      </button>
    </div>
  );
}
