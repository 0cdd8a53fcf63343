import type { ModpackManifest, VerificationResult } from '../../native';

export type ModState = 'missing' | 'update' | 'ok';

export interface ModRow {
  name: string;
  category: string;
  version: string;
  size: number;
  loader: string;
  state: ModState;
  path: string;
}

// The list shows this many rows at most; the rest are only counted.
export const MAX_ROWS = 80;

// A version alone at the end of the name: "-1.20.1", "-0.5.1-beta.2", "-2.0+mc1.20".
const VERSION = /-(\d+\.\d+(?:\.\d+)?(?:[-+][A-Za-z0-9.]+)?)\.(jar|zip)$/i;
// What the display name drops: from the first dash followed by a version to the end.
const VERSION_TAIL = /-(\d+\.\d+(?:\.\d+)?[A-Za-z0-9.\-+]*)\.(jar|zip)$/i;

export function modName(fileName: string): string {
  const name = fileName.replace(VERSION_TAIL, '').replace(/[-_]/g, ' ').trim();
  return name || fileName;
}

export function modVersion(fileName: string, none: string): string {
  return VERSION.exec(fileName)?.[1] ?? none;
}

export function modRows(
  manifest: Pick<ModpackManifest, 'files'> | null,
  verification: Pick<VerificationResult, 'missing' | 'corrupted'> | null,
  texts: { category: string; noVersion: string; loader: string },
): ModRow[] {
  if (!manifest) return [];
  const missing = new Set(verification?.missing ?? []);
  const corrupted = new Set(verification?.corrupted ?? []);
  const rows: ModRow[] = [];
  for (const file of manifest.files) {
    if (!file.path.startsWith('mods/') || !file.path.endsWith('.jar')) continue;
    const fileName = file.path.slice(file.path.lastIndexOf('/') + 1) || file.path;
    rows.push({
      name: modName(fileName),
      category: texts.category,
      version: modVersion(fileName, texts.noVersion),
      size: file.size,
      loader: texts.loader,
      state: missing.has(file.path) ? 'missing' : corrupted.has(file.path) ? 'update' : 'ok',
      path: file.path,
    });
  }
  return rows;
}

export function searchRows(rows: readonly ModRow[], search: string): readonly ModRow[] {
  const wanted = search.trim().toLowerCase();
  if (!wanted) return rows;
  return rows.filter((row) => row.name.toLowerCase().includes(wanted) || row.path.toLowerCase().includes(wanted));
}
