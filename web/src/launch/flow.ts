import { authService } from '../auth/authService';
import { useAuthStore } from '../auth/authStore';
import { launchFlowErrorTexts, launchLogs, launchStepTexts, launchTexts } from '../i18n/launch';
import {
  gameService,
  javaService,
  pickJavaRuntime,
  type LaunchProfile,
  type LaunchRequest,
  type LaunchResult,
} from '../native';
import { errorText } from '../lib/errorText';
import { appPaths, checkDiskSpace, detectPlatform, loadManifest, syncModpack } from '../modpack/native';
import { loadWithPath, syncInto, verifyAt, type PackAt } from '../modpack/operations';
import { useModpackStore } from '../stores/modpackStore';
import { useProfilesStore } from '../stores/profilesStore';
import { useSettingsStore, type LauncherSettings } from '../stores/settingsStore';
import { LauncherError, launcherErrors } from './errors';
import { withRetry } from './retry';
import { isRamUserSet } from './memory';
import { javaDownloadSite } from '../config/build';

export const LAUNCH_STEPS: readonly string[] = launchStepTexts;

export interface LaunchFlowError {
  title: string;
  message: string;
  action: string;
}

export interface LaunchFlowState {
  step: number;
  steps: readonly string[];
  error: LaunchFlowError | null;
  result: LaunchResult | null;
}

export function initialLaunchFlowState(): LaunchFlowState {
  return { step: 0, steps: [...LAUNCH_STEPS], error: null, result: null };
}

const MICROSOFT_MARGIN_MS = 60_000;
const CUSTOM_REFRESH_WINDOW_MS = 6 * 3600_000;
const DISK_MARGIN = 1.1;

export function applyProfileDefaults(
  profile: LaunchProfile,
  installPath: string,
  defaultMaxMb: number,
  defaultMinMb: number,
): LaunchProfile {
  return {
    ...profile,
    gameDir: profile.gameDir || installPath,
    minMemoryMb: profile.minMemoryMb ?? defaultMinMb,
    maxMemoryMb: profile.maxMemoryMb ?? defaultMaxMb,
  };
}

function expiresAtMs(text: string | undefined): number | null {
  if (!text) return null;
  const at = Date.parse(text);
  return Number.isNaN(at) ? null : at;
}

const flowTexts = launchFlowErrorTexts(javaDownloadSite);
const modpack = () => useModpackStore.getState();

function flowError(texts: LaunchFlowError): LauncherError {
  return new LauncherError(texts);
}

// Step 0: only a signed-in, unexpired account goes on.
async function account(): Promise<LaunchRequest['auth']> {
  const auth = useAuthStore.getState().state;
  const mode = auth.mode as string;
  if (mode === 'none') throw launcherErrors.NOT_LOGGED_IN;
  if (mode === 'offline') throw flowError(flowTexts.offline);
  const expires = expiresAtMs(auth.expiresAt);
  if (mode === 'microsoft' && expires !== null && expires - Date.now() < MICROSOFT_MARGIN_MS) {
    throw launcherErrors.SESSION_EXPIRED;
  }
  if (mode === 'custom' && expires !== null) {
    const left = expires - Date.now();
    if (left < 0) throw flowError(flowTexts.customExpired);
    if (left < CUSTOM_REFRESH_WINDOW_MS) {
      try {
        await authService.customAuthRefresh();
      } catch {
        console.warn(launchLogs.customRefreshFailed);
      }
    }
  }
  return auth;
}

// The game's own memory figures unless the host is left to size it.
function memoryOf(profile: LaunchProfile, automatic: boolean): Pick<LaunchRequest, 'minMemoryMb' | 'maxMemoryMb'> {
  return automatic ? {} : { minMemoryMb: profile.minMemoryMb, maxMemoryMb: profile.maxMemoryMb };
}

type Report = (step: number, result?: LaunchResult | null) => void;

// The pack a launch starts: the manifest loaded for the platform, its install folder and the
// platform's key.
interface LaunchPack extends PackAt {
  platform: string;
}

// Step 1, and step 2 when no runtime fits: a Java 21, the settings' own when it is one, else one
// installed for the launcher. The settings keep the path the launch goes on with.
async function java(settings: LauncherSettings, report: Report): Promise<string> {
  const configured = settings.java.path;
  const detection = await javaService.detectRuntimes(configured);
  const chosen = pickJavaRuntime(detection.runtimes, configured || null, 21);
  if (configured && (!chosen || chosen.path !== configured)) console.warn(launchLogs.javaConfiguredInvalid(configured));
  let javaPath: string;
  if (chosen) {
    javaPath = chosen.path;
    console.info(launchLogs.javaChosen(chosen.version || '?', chosen.path));
  } else {
    report(2);
    javaPath = await installedJava();
  }
  if (!javaPath) throw launcherErrors.JAVA_NOT_FOUND;
  if (javaPath !== configured) await useSettingsStore.getState().setJavaPath(javaPath);
  return javaPath;
}

async function installedJava(): Promise<string> {
  const target = `${(await appPaths()).javaDir}/21`;
  console.info(launchLogs.javaAutoInstall(target));
  try {
    const installed = await javaService.installJavaRuntime(target);
    console.info(launchLogs.javaInstalled(installed.version, installed.provider));
    return installed.javaExecutable;
  } catch (failure) {
    const message = errorText(failure, '');
    console.error(launchLogs.javaInstallFailed(message));
    throw flowError(flowTexts.javaInstall(message));
  }
}

// The platform's manifest (with retries) and its install folder, both in the store from here; a pack
// not yet published goes no further.
async function pack(settings: LauncherSettings): Promise<LaunchPack> {
  const platform = await detectPlatform();
  if (!platform.supported) throw launcherErrors.UNSUPPORTED_PLATFORM(platform.name || platform.platform);
  const key = platform.platform;
  const at = await loadWithPath(
    async () => {
      const loaded = await withRetry(() => loadManifest(key));
      modpack().setManifest(loaded.manifest);
      return loaded;
    },
    () => settings.general.installRoot,
  );
  modpack().setInstallPath(at.path);
  if (at.loaded.manifest.pack?.sourceAvailable === false) throw flowError(flowTexts.packUnavailable);
  return { ...at, platform: key };
}

// Room on the install's volume for every file the manifest lists, with a margin; an unknown free
// space passes.
async function space(pack: LaunchPack): Promise<void> {
  const needed = pack.loaded.manifest.files.reduce((sum, file) => sum + (file.size || 0), 0);
  const free = await checkDiskSpace(pack.path);
  if (free !== null && free < needed * DISK_MARGIN) {
    const neededMb = Math.round((needed * DISK_MARGIN) / 1024 / 1024);
    throw flowError(flowTexts.diskSpace(neededMb, Math.round(free / 1024 / 1024)));
  }
}

// A cached manifest is never synced from: only the backend's own is.
function syncAsked(settings: LauncherSettings, pack: LaunchPack): boolean {
  return settings.general.autoSyncBeforeLaunch && pack.loaded.source === 'remote';
}

// Step 3: the sync (with retries), its failure's text in the store and in the refusal.
async function sync(pack: LaunchPack, settings: LauncherSettings): Promise<void> {
  try {
    await syncInto(pack, pack.platform, settings.general.deltaUpdates, (...args) =>
      withRetry(() => syncModpack(...args)),
    );
  } catch (failure) {
    const text = errorText(failure, launchTexts.syncFallback);
    modpack().setError(text);
    throw launcherErrors.SYNC_FAILED(text);
  }
}

// Step 4: every file of the manifest in place and intact.
async function verify(pack: LaunchPack): Promise<void> {
  let verification;
  try {
    verification = await verifyAt(pack, pack.platform);
  } catch (failure) {
    throw launcherErrors.SYNC_FAILED(errorText(failure, launchTexts.verifyFallback));
  }
  if (!verification.valid) {
    throw launcherErrors.INSTALL_INCOMPLETE(verification.missing.length, verification.corrupted.length);
  }
}

// Step 5: the selected profile with its defaults, and who sizes the game's memory.
function request(settings: LauncherSettings, pack: LaunchPack, auth: LaunchRequest['auth'], javaPath: string) {
  const { profiles, selectedProfileId } = useProfilesStore.getState();
  const profile = profiles.find((p) => p.id === selectedProfileId) ?? profiles[0];
  if (!profile) throw launcherErrors.NO_PROFILE;
  const { java } = settings;
  const { manifest } = pack.loaded;
  const launchProfile = applyProfileDefaults(
    profile,
    pack.path,
    java.maxMemoryMb || manifest.launch.maxMemoryMb,
    java.minMemoryMb || manifest.launch.minMemoryMb,
  );
  const optimized = typeof java.jvmOptimized === 'boolean' ? java.jvmOptimized : true;
  const automatic = optimized && !isRamUserSet(java, profile);
  const launchRequest: LaunchRequest = {
    installPath: pack.path,
    profile: launchProfile,
    manifest: manifest as unknown as LaunchRequest['manifest'],
    manifestRaw: pack.loaded.manifestRaw,
    auth,
    javaPath,
    ...memoryOf(
      {
        ...launchProfile,
        minMemoryMb: launchProfile.minMemoryMb ?? manifest.launch.minMemoryMb,
        maxMemoryMb: launchProfile.maxMemoryMb ?? manifest.launch.maxMemoryMb,
      },
      automatic,
    ),
    extraJvmArgs: Array.isArray(java.jvmArgs) ? java.jvmArgs : [],
    jvmOptimized: optimized,
  };
  if (automatic) console.info(launchLogs.ramAuto);
  return launchRequest;
}

// Step 6: the host authorises and starts the game; the profile is then marked used.
async function launch(launchRequest: LaunchRequest): Promise<LaunchResult> {
  let result: LaunchResult;
  try {
    result = await gameService.launchMinecraft(launchRequest);
  } catch (failure) {
    const text = errorText(failure, launchTexts.emptyFailure);
    if (text.includes(launchTexts.authorisationMarker)) throw flowError(flowTexts.authorisation);
    throw launcherErrors.LAUNCH_FAILED(text);
  }
  try {
    await useProfilesStore.getState().touchProfile(launchRequest.profile.id);
  } catch {
    // Marking the profile used is bookkeeping; the game is already running.
  }
  return result;
}

export async function runLaunchFlow(onUpdate: (state: LaunchFlowState) => void): Promise<LaunchResult> {
  const report: Report = (step, result = null) => onUpdate({ step, steps: [...LAUNCH_STEPS], error: null, result });
  report(0);
  const auth = await account();
  report(1);
  const settings = useSettingsStore.getState().settings;
  const javaPath = await java(settings, report);
  const launchPack = await pack(settings);
  await space(launchPack);
  if (syncAsked(settings, launchPack)) {
    report(3);
    await sync(launchPack, settings);
  }
  report(4);
  await verify(launchPack);
  report(5);
  const launchRequest = request(settings, launchPack, auth, javaPath);
  report(6);
  const result = await launch(launchRequest);
  report(7, result);
  return result;
}
