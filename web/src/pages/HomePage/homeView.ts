import { homeTexts as t } from '../../i18n/home';
import { formatBytes } from '../../modpack/native';
import type { AuthState, ModpackManifest } from '../../native';

export function dash(value: number | string | null | undefined): string {
  return value === null || value === undefined || value === '' ? t.none : String(value);
}

export function modCount(manifest: ModpackManifest): number {
  return manifest.files.filter((f) => f.path.startsWith('mods/') && f.path.endsWith('.jar')).length;
}

export function packSize(manifest: ModpackManifest | null): string {
  return formatBytes(manifest ? manifest.files.reduce((sum, f) => sum + (f.size || 0), 0) : 0);
}

export function welcomeName(auth: AuthState): string {
  const mode = auth.mode as string;
  return auth.mode === 'microsoft' ? auth.username : mode === 'offline' ? auth.offlineUsername : t.guestName;
}

export interface LaunchReadiness {
  critical: boolean;
  signedIn: boolean;
  loading: boolean;
  manifest: ModpackManifest | null;
}

// Why the launch button is off, or that it is on.
export function launchTooltip({ critical, signedIn, loading, manifest }: LaunchReadiness): string {
  if (critical) return t.tooltipCritical;
  if (!signedIn) return t.tooltipNoAccount;
  if (loading) return t.tooltipLoading;
  return manifest ? t.tooltipReady : t.tooltipNoManifest;
}

export function homeSubtitle(
  loading: boolean,
  manifest: ModpackManifest | null,
  javaMaxMb: number,
  online: boolean,
): string {
  const pack = loading
    ? t.subtitleLoading
    : manifest
      ? t.subtitleManifest(
          manifest.name,
          manifest.java.major,
          javaMaxMb || manifest.launch.maxMemoryMb,
          manifest.files.length,
          packSize(manifest),
        )
      : t.subtitleNoManifest;
  return `${pack} ${online ? t.serverOnlineSuffix : t.serverCheckSuffix}`;
}
