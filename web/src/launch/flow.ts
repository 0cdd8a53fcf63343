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
import { useModpackStore } from '../stores/modpackStore';
import { useProfilesStore } from '../stores/profilesStore';
import { useSettingsStore } from '../stores/settingsStore';
import { errorText } from '../lib/errorText';
import { LauncherError, launcherErrors } from './errors';
import {
  appPaths,
  checkDiskSpace,
  detectPlatform,
  loadManifest,
  resolveInstallPath,
  syncModpack,
  verifyModpack,
} from '../modpack/native';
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

function flowError(texts: LaunchFlowError): LauncherError {
  return new LauncherError(texts);
}

// Step 0: only a signed-in, unexpired account goes on.
async function checkAccount(): Promise<LaunchRequest['auth']> {
  const auth = useAuthStore.getState().state;
  const mode = auth.mode as string;
  const texts = launchFlowErrorTexts(javaDownloadSite);
  if (mode === 'none') throw launcherErrors.NOT_LOGGED_IN;
  if (mode === 'offline') throw flowError(texts.offline);
  const expires = expiresAtMs(auth.expiresAt);
  if (mode === 'microsoft' && expires !== null && expires - Date.now() < MICROSOFT_MARGIN_MS) {
    throw launcherErrors.SESSION_EXPIRED;
  }
  if (mode === 'custom' && expires !== null) {
    const left = expires - Date.now();
    if (left < 0) throw flowError(texts.customExpired);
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

export async function runLaunchFlow(onUpdate: (state: LaunchFlowState) => void): Promise<LaunchResult> {
  const report = (step: number, result: LaunchResult | null = null) =>
    onUpdate({ step, steps: [...LAUNCH_STEPS], error: null, result });
  const texts = launchFlowErrorTexts(javaDownloadSite);
  const modpack = () => useModpackStore.getState();

  report(0);
  const auth = await checkAccount();

  report(1);
  const settings = useSettingsStore.getState().settings;
  const configured = settings.java.path;
  const detection = await javaService.detectRuntimes(configured);
  const chosen = pickJavaRuntime(detection.runtimes, configured || null, 21);
  if (configured && (!chosen || chosen.path !== configured)) console.warn(launchLogs.javaConfiguredInvalid(configured));
  let javaPath = '';
  if (chosen) {
    javaPath = chosen.path;
    console.info(launchLogs.javaChosen(chosen.version || '?', chosen.path));
  } else {
    report(2);
    const target = `${(await appPaths()).javaDir}/21`;
    console.info(launchLogs.javaAutoInstall(target));
    try {
      const installed = await javaService.installJavaRuntime(target);
      javaPath = installed.javaExecutable;
      console.info(launchLogs.javaInstalled(installed.version, installed.provider));
    } catch (failure) {
      const message = errorText(failure, '');
      console.error(launchLogs.javaInstallFailed(message));
      throw flowError(texts.javaInstall(message));
    }
  }
  if (!javaPath) throw launcherErrors.JAVA_NOT_FOUND;
  if (javaPath !== configured) await useSettingsStore.getState().setJavaPath(javaPath);

  const platform = await detectPlatform();
  if (!platform.supported) throw launcherErrors.UNSUPPORTED_PLATFORM(platform.name || platform.platform);
  const platformKey = platform.platform;

  const loaded = await withRetry(() => loadManifest(platformKey));
  const manifest = loaded.manifest;
  modpack().setManifest(manifest);

  let installPath = modpack().installPath;
  if (!installPath) installPath = await resolveInstallPath(manifest, settings.general.installRoot, await appPaths());
  modpack().setInstallPath(installPath);
  const path = installPath;

  if (manifest.pack?.sourceAvailable === false) throw flowError(texts.packUnavailable);

  const needed = manifest.files.reduce((sum, file) => sum + (file.size || 0), 0);
  const free = await checkDiskSpace(path);
  if (free !== null && free < needed * DISK_MARGIN) {
    throw flowError(texts.diskSpace(Math.round((needed * DISK_MARGIN) / 1024 / 1024), Math.round(free / 1024 / 1024)));
  }

  if (settings.general.autoSyncBeforeLaunch && loaded.source === 'remote') {
    report(3);
    modpack().beginSync(path);
    try {
      const result = await withRetry(() => syncModpack(loaded, path, platformKey, settings.general.deltaUpdates));
      modpack().completeSync(result);
    } catch (failure) {
      const text = errorText(failure, launchTexts.syncFallback);
      modpack().setError(text);
      throw launcherErrors.SYNC_FAILED(text);
    }
  }

  report(4);
  let verification;
  try {
    verification = await verifyModpack(loaded, path, platformKey);
  } catch (failure) {
    throw launcherErrors.SYNC_FAILED(errorText(failure, launchTexts.verifyFallback));
  }
  modpack().setVerification(verification);
  if (!verification.valid) {
    throw launcherErrors.INSTALL_INCOMPLETE(verification.missing.length, verification.corrupted.length);
  }

  report(5);
  const { profiles, selectedProfileId } = useProfilesStore.getState();
  const profile = profiles.find((p) => p.id === selectedProfileId) ?? profiles[0];
  if (!profile) throw launcherErrors.NO_PROFILE;
  const java = settings.java;
  const launchProfile = applyProfileDefaults(
    profile,
    path,
    java.maxMemoryMb || manifest.launch.maxMemoryMb,
    java.minMemoryMb || manifest.launch.minMemoryMb,
  );
  const optimized = typeof java.jvmOptimized === 'boolean' ? java.jvmOptimized : true;
  const automatic = optimized && !isRamUserSet(java, profile);
  const request: LaunchRequest = {
    installPath: path,
    profile: launchProfile,
    manifest: manifest as unknown as LaunchRequest['manifest'],
    manifestRaw: loaded.manifestRaw,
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

  report(6);
  let result: LaunchResult;
  try {
    result = await gameService.launchMinecraft(request);
  } catch (failure) {
    const text = errorText(failure, launchTexts.emptyFailure);
    if (text.includes(launchTexts.authorisationMarker)) throw flowError(texts.authorisation);
    throw launcherErrors.LAUNCH_FAILED(text);
  }
  try {
    await useProfilesStore.getState().touchProfile(launchProfile.id);
  } catch {
    // Marking the profile used is bookkeeping; the game is already running.
  }
  report(7, result);
  return result;
}
