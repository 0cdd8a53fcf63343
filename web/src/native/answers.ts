// What the host answers the page's commands with, and the payloads of its events. Member names and
// types follow the host's records; tests/fixtures/golden/ holds samples that both sides check
// (goldenAnswers.test.ts here). Numbers are whole unless the comment says otherwise.

// `app_paths`: absolute folder paths.
export interface AppPaths {
  appDataDir: string;
  cacheDir: string;
  modpacksDir: string;
  profilesDir: string;
  logsDir: string;
  javaDir: string;
}

// `detect_platform`.
export interface PlatformInfo {
  os: string;
  arch: string;
  platform: string;
  version: string;
  name: string;
  supported: boolean;
}

// `system_info`: memory in MiB.
export interface SystemInfo {
  totalMemoryMb: number;
  availableMemoryMb: number;
  cpuCount: number;
  cpuName: string;
  osName: string;
  osVersion: string;
}

// `get_detailed_system_info`: memory in MiB.
export interface DetailedSystemInfo {
  totalRamMb: number;
  availableRamMb: number;
  usedRamMb: number;
  cpuCores: number;
  cpuName: string;
  osName: string;
  osArch: string;
}

// `verify_modpack`: the paths of the files found missing, corrupted or stale.
export interface VerificationResult {
  valid: boolean;
  missing: string[];
  corrupted: string[];
  stale: string[];
  checkedAt: string;
}

// `sync_modpack`, `repair_modpack`, `download_modpack`.
export interface SyncResult {
  installedPath: string;
  downloadedFiles: number;
  skippedFiles: number;
  removedFiles: number;
  manifestPath: string;
}

export interface ManifestFile {
  path: string;
  sha256: string;
  size: number;
  url: string;
  platforms: string[] | null;
}

export interface ManifestSignatureEntry {
  keyId: string;
  sig: string;
}

export interface ModpackManifest {
  id: string;
  slug: string;
  name: string;
  version: string;
  channel: string;
  description: string;
  baseUrl: string;
  minecraft: { version: string; versionId: string };
  modLoader: { type: string; version: string; versionId: string };
  java: { major: number };
  server: { host: string; port: number; dynamic: boolean };
  launch: {
    minMemoryMb: number;
    maxMemoryMb: number;
    jvmArgs: string[];
    gameArgs: string[];
    versionId: string;
    mainClass: string | null;
  };
  pack: { label: string; expectedModsCount: number; sourceAvailable: boolean; warnings: string[] };
  files: ManifestFile[];
  generatedAt: string;
  updatedAt: string;
  // Left out when the manifest has none.
  signature?: string;
  signatures: ManifestSignatureEntry[];
  requireSignature: boolean;
}

// `load_cached_signed_manifest`: `manifestRaw` is the verified text exactly as cached.
export interface CachedManifestResult {
  manifest: ModpackManifest;
  manifestRaw: string;
  platform: string;
  cachedAt: string;
}

// `get_install_location`.
export interface InstallLocationInfo {
  installType: string;
  installDir: string;
  binaryPath: string;
  isStandardLocation: boolean;
  version: string;
  installDate: string;
}

// `check_for_update`: with no update known, `version`, `notes` and `url` are left out (never null).
export interface UpdateCheckResult {
  available: boolean;
  version?: string;
  notes?: string;
  url?: string;
  size: number;
  critical: boolean;
}

// `install_update_and_restart`.
export interface UpdateInstallResult {
  success: boolean;
  message: string;
  version: string | null;
}

export interface PlatformBuild {
  url: string;
  sha256: string;
  size: number;
}

// `fetch_bootstrap_manifest`: the backend's record as read.
export interface BootstrapManifest {
  version: string;
  url: string;
  changelog: string;
  publishedAt: string;
  size: number;
  sha256: string;
  platforms: string[];
  critical: boolean;
  platformBuilds: Record<string, PlatformBuild>;
}

// `generate_support_report`.
export interface SupportReportResult {
  zipPath: string;
  fileCount: number;
  totalSizeBytes: number;
  includesLauncherLogs: boolean;
  includesMinecraftLogs: boolean;
  includesCrashReports: boolean;
  includesSystemInfo: boolean;
}

// `upload_support_report`.
export interface SupportUploadResult {
  code: string;
  message: string;
}

// `validate_custom_token`: `expiresAt` is an RFC 3339 time or "unknown".
export interface CustomTokenValidation {
  username: string;
  expiresAt: string;
  valid: boolean;
  remainingSeconds: number;
}

// Event `download_progress`. `percentage` (0 to 100), `speed` (bytes per second), `elapsed` and
// `remaining` (seconds) may have fractions; a speed or remaining time the host could not compute
// arrives as null.
export interface DownloadProgress {
  currentFile: string;
  percentage: number;
  downloaded: number;
  total: number;
  speed: number | null;
  elapsed: number;
  remaining: number | null;
  completedFiles: number;
  totalFiles: number;
  status: string;
}

// Event `launcher_error`: the text shown to the player.
export interface LauncherErrorPayload {
  message: string;
}
