import { useState } from 'react';
import { notify } from '../../components/notices';
import { homeTexts as t } from '../../i18n/home';
import { errorText } from '../../lib/errorText';
import { gameRunning } from '../../modpack/gameRunning';
import type { ModpackActions } from '../../modpack/useModpack';
import { installUpdate, type ModpackManifest } from '../../native';
import { useModpackStore } from '../../stores/modpackStore';

interface HomeActionsInput {
  manifest: ModpackManifest | null;
  modpack: Pick<ModpackActions, 'verify' | 'repair' | 'sync'>;
  // The file actions load the manifest again: the page shows the one they used.
  manifestLoaded: (manifest: ModpackManifest) => void;
}

// The home page's buttons. The file actions are the modpack's own; this adds the page's notices.
export function useHomeActions({ manifest, modpack, manifestLoaded }: HomeActionsInput) {
  const [verifying, setVerifying] = useState(false);
  const [repairing, setRepairing] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [syncOpen, setSyncOpen] = useState(false);

  const showStoreManifest = () => {
    const current = useModpackStore.getState().manifest;
    if (current) manifestLoaded(current);
  };

  const verify = async () => {
    if (!manifest) return notify.error(t.noManifest);
    setVerifying(true);
    try {
      const result = await modpack.verify();
      if (!result) return;
      if (result.valid) notify.success(t.verified);
      else notify.error(t.verifyCounts(result.missing.length, result.corrupted.length));
    } catch (failure) {
      notify.error(errorText(failure, t.verifyFailed));
    } finally {
      showStoreManifest();
      setVerifying(false);
    }
  };

  const repair = async () => {
    if (!manifest) return notify.error(t.noManifest);
    setRepairing(true);
    try {
      if (await gameRunning()) throw new Error(t.gameRunningRepair);
      const result = await modpack.repair();
      notify.success(t.repaired(result.downloadedFiles));
    } catch (failure) {
      const text = errorText(failure, t.repairFailed);
      useModpackStore.getState().setError(text);
      notify.error(text);
    } finally {
      showStoreManifest();
      setRepairing(false);
    }
  };

  const synchronise = async () => {
    try {
      if (await gameRunning()) throw new Error(t.gameRunningSync);
      setSyncOpen(true);
      const result = await modpack.sync();
      notify.success(t.synced(result.downloadedFiles, result.skippedFiles));
    } catch (failure) {
      notify.error(errorText(failure, t.actionFailed));
    }
  };

  // On success the host restarts the launcher, so the button stays busy.
  const install = async () => {
    setInstalling(true);
    try {
      await installUpdate();
    } catch (failure) {
      notify.error(errorText(failure, t.updateFailed));
      setInstalling(false);
    }
  };

  return {
    verifying,
    repairing,
    installing,
    syncOpen,
    closeSync: () => setSyncOpen(false),
    verify,
    repair,
    synchronise,
    install,
  };
}
