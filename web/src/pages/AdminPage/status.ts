import { adminTexts } from '../../i18n/admin';
import { loaderName } from '../../lib/format';

export function statusText(status: unknown): string {
  switch (status) {
    case 'ok':
      return adminTexts.status.ok;
    case 'down':
      return adminTexts.status.down;
    case 'degraded':
      return adminTexts.status.degraded;
    default:
      return adminTexts.none;
  }
}

export function statusPillClass(status: unknown): string {
  if (status === 'ok' || status === 'ready') return 'status-pill success';
  if (status === 'down' || status === 'blocked') return 'status-pill danger';
  return 'status-pill warning';
}

export interface ReadinessModpack {
  version?: string;
  mods?: number;
  minecraft?: string;
  modLoader?: { label?: string; version?: string; type?: string };
  forge?: string;
  files?: number;
  sourceAvailable?: boolean;
  warnings?: string[];
}

export function modLoaderLabel(modpack: ReadinessModpack | null | undefined): string {
  if (!modpack) return adminTexts.none;
  const loader = modpack.modLoader;
  if (loader?.label) return loader.label;
  if (loader?.version) return `${loaderName(loader.type)} ${loader.version}`;
  if (modpack.forge) return `Forge ${modpack.forge}`;
  return adminTexts.none;
}
