import { errorText } from '../../lib/errorText';
import { notify } from '../../components/notices';
import { updatesTexts as t } from '../../i18n/updates';
import { installUpdate as installLauncherUpdate, type UpdateCheckResult } from '../../native';

// Installs the offered update; on success the host restarts the launcher, so the page stays busy.
export async function installUpdate(update: UpdateCheckResult, setInstalling: (busy: boolean) => void): Promise<void> {
  if (!update.available) return notify.error(t.noAppUpdate);
  setInstalling(true);
  try {
    await installLauncherUpdate();
  } catch (failure) {
    notify.error(errorText(failure, t.installFailed));
    setInstalling(false);
  }
}
