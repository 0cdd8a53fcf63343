// The modpack's steps that the launch and the modpack's pages both take, the store following each:
// a manifest loaded with its install folder, a sync into that folder, a verification at it.
import { errorText } from '../lib/errorText';
import { modpackStateTexts } from '../i18n/modpack';
import type { ModpackManifest, SyncResult, VerificationResult } from '../native';
import { useModpackStore } from '../stores/modpackStore';
import { useSettingsStore } from '../stores/settingsStore';
import { appPaths, loadManifest, resolveInstallPath, syncModpack, verifyModpack, type LoadedManifest } from './native';

const store = () => useModpackStore.getState();
const installRootNow = () => useSettingsStore.getState().settings.general.installRoot;

// A loaded manifest and the folder it is installed in.
export interface PackAt {
  loaded: LoadedManifest;
  path: string;
}

export type SyncRun = typeof syncModpack;

// The install folder of a pack: the one the store holds, else the one resolved under the install root.
export async function installPathOf(manifest: ModpackManifest, installRoot: string): Promise<string> {
  return store().installPath ?? (await resolveInstallPath(manifest, installRoot, await appPaths()));
}

// The manifest `load` gives, with its install folder under the install root as it is once loaded.
export async function loadWithPath(
  load: () => Promise<LoadedManifest>,
  installRoot: () => string = installRootNow,
): Promise<PackAt> {
  const loaded = await load();
  return { loaded, path: await installPathOf(loaded.manifest, installRoot()) };
}

// The manifest loaded anew and held by the store, with the folder resolved for it; where none can be
// resolved the store holds the reason instead.
export async function refreshManifest(platform: string, refresh = false): Promise<LoadedManifest> {
  const loaded = await loadManifest(platform, refresh);
  const { id, slug } = loaded.manifest;
  const before = store().manifest;
  const samePackBefore = before !== null && before.id === id && before.slug === slug;
  const pathBefore = store().installPath;
  store().setManifest(loaded.manifest);
  try {
    const root = installRootNow();
    const path = await resolveInstallPath(loaded.manifest, root, await appPaths());
    if (installRootNow() !== root) throw new Error(modpackStateTexts.pathChanged);
    store().setInstallPath(path);
    store().setError(null);
  } catch (failure) {
    const now = store();
    // A path found for the pack held before must not stay on a new pack that has none.
    if (!samePackBefore && now.manifest?.id === id && now.manifest.slug === slug && now.installPath === pathBefore) {
      now.setInstallPath(null);
    }
    now.setError(modpackStateTexts.folderUnavailable(errorText(failure, '')));
  }
  return loaded;
}

// The pack synced (or repaired, by `run`) into its folder: the store shows the run from its start and
// holds its result at the end.
export async function syncInto(
  pack: PackAt,
  platform: string,
  deltaUpdates: boolean,
  run: SyncRun = syncModpack,
): Promise<SyncResult> {
  store().beginSync(pack.path);
  const result = await run(pack.loaded, pack.path, platform, deltaUpdates);
  store().completeSync(result);
  return result;
}

// The install checked at the pack's folder; the store holds the verdict.
export async function verifyAt(pack: PackAt, platform: string): Promise<VerificationResult> {
  const result = await verifyModpack(pack.loaded, pack.path, platform);
  store().setVerification(result);
  return result;
}
