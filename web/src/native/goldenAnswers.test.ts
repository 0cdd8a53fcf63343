// The host's golden answers (tests/fixtures/golden/, also read back by the host's own records)
// checked against the page's types. The check is the type check of `npm test`: a member renamed,
// added or dropped on one side only makes a `satisfies` below fail to compile.
import { describe, expect, it } from 'vitest';
import type {
  AppPaths,
  BootstrapManifest,
  CachedManifestResult,
  CustomTokenValidation,
  DetailedSystemInfo,
  DownloadProgress,
  InstallLocationInfo,
  LauncherErrorPayload,
  PlatformInfo,
  SupportReportResult,
  SupportUploadResult,
  SyncResult,
  SystemInfo,
  UpdateCheckResult,
  UpdateInstallResult,
  VerificationResult,
} from './answers';
import type { LaunchResult } from './game';
import type { JavaDetectionResult, JavaInstallResult } from './java';
import appPaths from '../../../tests/fixtures/golden/AppPaths.json';
import bootstrapManifest from '../../../tests/fixtures/golden/BootstrapManifest.json';
import cachedManifest from '../../../tests/fixtures/golden/CachedManifestResult.json';
import cachedManifestNone from '../../../tests/fixtures/golden/CachedManifestResult.none.json';
import customToken from '../../../tests/fixtures/golden/CustomTokenValidation.json';
import detailedSystemInfo from '../../../tests/fixtures/golden/DetailedSystemInfo.json';
import downloadProgress from '../../../tests/fixtures/golden/DownloadProgress.json';
import installLocation from '../../../tests/fixtures/golden/InstallLocationInfo.json';
import javaDetection from '../../../tests/fixtures/golden/JavaDetectionResult.json';
import javaDetectionNone from '../../../tests/fixtures/golden/JavaDetectionResult.none.json';
import javaInstall from '../../../tests/fixtures/golden/JavaInstallResult.json';
import launchResult from '../../../tests/fixtures/golden/LaunchResult.json';
import launcherError from '../../../tests/fixtures/golden/LauncherErrorPayload.json';
import platformInfo from '../../../tests/fixtures/golden/PlatformInfo.json';
import supportReport from '../../../tests/fixtures/golden/SupportReportResult.json';
import supportUpload from '../../../tests/fixtures/golden/SupportUploadResult.json';
import syncResult from '../../../tests/fixtures/golden/SyncResult.json';
import systemInfo from '../../../tests/fixtures/golden/SystemInfo.json';
import updateCheck from '../../../tests/fixtures/golden/UpdateCheckResult.json';
import updateCheckNone from '../../../tests/fixtures/golden/UpdateCheckResult.none.json';
import updateInstall from '../../../tests/fixtures/golden/UpdateInstallResult.json';
import updateInstallNone from '../../../tests/fixtures/golden/UpdateInstallResult.none.json';
import verification from '../../../tests/fixtures/golden/VerificationResult.json';

// A JSON import's type has plain texts, numbers and booleans: a literal union of the page's type
// is checked as its base type.
type Wire<T> = T extends string
  ? string
  : T extends number
    ? number
    : T extends boolean
      ? boolean
      : T extends readonly (infer E)[]
        ? Wire<E>[]
        : T extends object
          ? { [K in keyof T]: Wire<T[K]> }
          : T;

// The page's type over the members the golden value has, at any depth: a member the page does not
// declare must be `never`, which no JSON value is.
type Declared<G, T> = G extends readonly (infer E)[]
  ? NonNullable<T> extends readonly (infer F)[]
    ? Declared<E, F>[]
    : Wire<T>
  : G extends object
    ? { [K in keyof G]: K extends keyof NonNullable<T> ? Declared<G[K], NonNullable<T>[K]> : never }
    : Wire<T>;

// Every member the page's type requires, of its type, and no member it lacks.
type Golden<G, T> = Wire<T> & Declared<G, T>;

const checked = {
  'AppPaths.json': appPaths satisfies Golden<typeof appPaths, AppPaths>,
  'BootstrapManifest.json': bootstrapManifest satisfies Golden<typeof bootstrapManifest, BootstrapManifest>,
  'CachedManifestResult.json': cachedManifest satisfies Golden<typeof cachedManifest, CachedManifestResult>,
  'CachedManifestResult.none.json': cachedManifestNone satisfies Golden<
    typeof cachedManifestNone,
    CachedManifestResult
  >,
  'CustomTokenValidation.json': customToken satisfies Golden<typeof customToken, CustomTokenValidation>,
  'DetailedSystemInfo.json': detailedSystemInfo satisfies Golden<typeof detailedSystemInfo, DetailedSystemInfo>,
  'DownloadProgress.json': downloadProgress satisfies Golden<typeof downloadProgress, DownloadProgress>,
  'InstallLocationInfo.json': installLocation satisfies Golden<typeof installLocation, InstallLocationInfo>,
  'JavaDetectionResult.json': javaDetection satisfies Golden<typeof javaDetection, JavaDetectionResult>,
  'JavaDetectionResult.none.json': javaDetectionNone satisfies Golden<typeof javaDetectionNone, JavaDetectionResult>,
  'JavaInstallResult.json': javaInstall satisfies Golden<typeof javaInstall, JavaInstallResult>,
  'LaunchResult.json': launchResult satisfies Golden<typeof launchResult, LaunchResult>,
  'LauncherErrorPayload.json': launcherError satisfies Golden<typeof launcherError, LauncherErrorPayload>,
  'PlatformInfo.json': platformInfo satisfies Golden<typeof platformInfo, PlatformInfo>,
  'SupportReportResult.json': supportReport satisfies Golden<typeof supportReport, SupportReportResult>,
  'SupportUploadResult.json': supportUpload satisfies Golden<typeof supportUpload, SupportUploadResult>,
  'SyncResult.json': syncResult satisfies Golden<typeof syncResult, SyncResult>,
  'SystemInfo.json': systemInfo satisfies Golden<typeof systemInfo, SystemInfo>,
  'UpdateCheckResult.json': updateCheck satisfies Golden<typeof updateCheck, UpdateCheckResult>,
  'UpdateCheckResult.none.json': updateCheckNone satisfies Golden<typeof updateCheckNone, UpdateCheckResult>,
  'UpdateInstallResult.json': updateInstall satisfies Golden<typeof updateInstall, UpdateInstallResult>,
  'UpdateInstallResult.none.json': updateInstallNone satisfies Golden<typeof updateInstallNone, UpdateInstallResult>,
  'VerificationResult.json': verification satisfies Golden<typeof verification, VerificationResult>,
};

const goldenFiles = Object.keys(import.meta.glob('../../../tests/fixtures/golden/*.json')).map(
  (path) => path.split('/').pop() ?? path,
);

describe('golden answers of the host', () => {
  it('are every one checked against a page type', () => {
    expect(goldenFiles.length).toBeGreaterThan(0);
    expect(Object.keys(checked).sort()).toEqual([...goldenFiles].sort());
  });
});
