import { useState } from 'react';
import { notify } from '../../components/notices';
import { modpackPageTexts as T } from '../../i18n/modpack';
import { errorText } from '../../lib/errorText';
import { gameRunning } from '../../modpack/gameRunning';
import type { ModpackActions } from '../../modpack/useModpack';

export type Action = 'none' | 'refresh' | 'verify' | 'repair' | 'sync';

async function refuseWhileGameRuns(): Promise<void> {
  if (await gameRunning()) throw new Error(T.gameRunning);
}

// The page's four buttons, one at a time; a sync or repair shows its progress in the modal.
export function useModpackPageActions(modpack: ModpackActions) {
  const [running, setRunning] = useState<Action>('none');
  const [modalOpen, setModalOpen] = useState(false);

  const run = async (action: Action, body: () => Promise<void>) => {
    setRunning(action);
    try {
      await body();
    } catch (failure) {
      notify.error(errorText(failure, T.actionFailed));
    } finally {
      setRunning('none');
    }
  };

  const refresh = () =>
    run('refresh', async () => {
      if (await modpack.refreshManifest(true)) notify.success(T.upToDate);
    });
  const verify = () =>
    run('verify', async () => {
      const result = await modpack.verify();
      if (result?.valid) {
        const stale = result.stale?.length ?? 0;
        notify.success(stale > 0 ? T.playable(stale) : T.verified);
      } else {
        notify.error(T.damaged(result?.missing?.length ?? 0, result?.corrupted?.length ?? 0));
      }
    });
  const repair = () =>
    run('repair', async () => {
      await refuseWhileGameRuns();
      setModalOpen(true);
      const result = await modpack.repair();
      notify.success(T.repaired(result.downloadedFiles));
    });
  const sync = () =>
    run('sync', async () => {
      await refuseWhileGameRuns();
      setModalOpen(true);
      const result = await modpack.sync();
      notify.success(T.synced(result.downloadedFiles, result.skippedFiles));
    });

  return { busy: running !== 'none', modalOpen, closeModal: () => setModalOpen(false), refresh, verify, repair, sync };
}

export type ModpackPageActions = ReturnType<typeof useModpackPageActions>;
