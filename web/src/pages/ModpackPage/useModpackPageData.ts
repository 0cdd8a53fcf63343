import { useEffect, useMemo, useState } from 'react';
import { modpackPageTexts as T } from '../../i18n/modpack';
import { loaderName } from '../../lib/format';
import { useModpack, usePlatform } from '../../modpack/useModpack';
import { modRows, searchRows } from './modRows';

// The modpack page's state: the pack as the modpack store holds it, its rows as searched, and the
// free space of its volume once its folder is known.
export function useModpackPageData() {
  const platform = usePlatform();
  const modpack = useModpack(platform);
  const { manifest, verification, installPath, checkSpace } = modpack;
  const [freeSpace, setFreeSpace] = useState<number | null>(null);
  const [search, setSearch] = useState('');

  const loaderType = manifest?.modLoader.type;
  const loader = useMemo(() => loaderName(loaderType), [loaderType]);
  const totalSize = useMemo(() => (manifest ? manifest.files.reduce((sum, f) => sum + f.size, 0) : 0), [manifest]);
  const rows = useMemo(
    () => modRows(manifest, verification, { category: T.category, noVersion: T.noVersion, loader }),
    [manifest, verification, loader],
  );
  const shownRows = useMemo(() => searchRows(rows, search), [rows, search]);

  useEffect(() => {
    if (!manifest || !installPath || freeSpace !== null) return;
    let current = true;
    checkSpace().then(
      (free) => {
        if (current && free !== null) setFreeSpace(free);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
    // Asked again when the pack, its folder or the install root (through checkSpace) changes while
    // the value is still unknown; once known, it stays.
  }, [manifest, installPath, checkSpace, freeSpace]);

  return { modpack, loader, totalSize, rows, shownRows, search, setSearch, freeSpace };
}
