import { create } from 'zustand';
import type { DownloadProgress, ModpackManifest, SyncResult, VerificationResult } from '../native';

export type SyncPhase = 'idle' | 'preparing' | 'verifying' | 'downloading' | 'applying' | 'completed' | 'failed';

// The modpack's run-time state, shared by every page and held in memory only.
export interface ModpackState {
  manifest: ModpackManifest | null;
  // A SyncPhase, or the status the host's progress reports, whatever it names.
  status: string;
  progress: DownloadProgress | null;
  verification: VerificationResult | null;
  lastSync: SyncResult | null;
  error: string | null;
  installPath: string | null;

  setManifest(manifest: ModpackManifest): void;
  setInstallPath(path: string | null): void;
  // A run has started, its install path not yet known: the previous run's outcome is gone.
  prepareSync(): void;
  beginSync(installPath: string): void;
  setProgress(progress: DownloadProgress): void;
  setVerification(result: VerificationResult): void;
  completeSync(result: SyncResult): void;
  setError(error: string | null): void;
}

function freshProgress(): DownloadProgress {
  return {
    currentFile: '',
    percentage: 0,
    downloaded: 0,
    total: 0,
    speed: 0,
    elapsed: 0,
    remaining: 0,
    completedFiles: 0,
    totalFiles: 0,
    status: 'preparing',
  };
}

export const initialModpackState = {
  manifest: null,
  status: 'idle',
  progress: null,
  verification: null,
  lastSync: null,
  error: null,
  installPath: null,
} as const;

export const useModpackStore = create<ModpackState>()((set) => ({
  ...initialModpackState,
  setManifest: (manifest) => set({ manifest }),
  setInstallPath: (installPath) => set({ installPath }),
  prepareSync: () => set({ status: 'preparing', error: null, progress: freshProgress() }),
  beginSync: (installPath) => set({ installPath, status: 'preparing', error: null, progress: freshProgress() }),
  setProgress: (progress) => set({ progress, status: progress.status, error: null }),
  setVerification: (verification) => set({ verification }),
  completeSync: (result) =>
    set((state) => ({
      status: 'completed',
      lastSync: result,
      installPath: result.installedPath,
      error: null,
      progress: state.progress ? { ...state.progress, percentage: 100, status: 'completed' } : null,
    })),
  setError: (error) =>
    set((state) => {
      if (!error) return { error };
      return {
        error,
        status: 'failed',
        progress: state.progress ? { ...state.progress, status: 'failed' } : null,
      };
    }),
}));
