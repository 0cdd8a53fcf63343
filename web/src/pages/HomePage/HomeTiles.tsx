import type { ServerStatus } from '../../api';
import { StatTile } from '../../components/StatTile';
import { homeTexts as t } from '../../i18n/home';
import type { DetailedSystemInfo, ModpackManifest } from '../../native';
import { dash, modCount } from './homeView';

interface HomeTilesProps {
  manifest: ModpackManifest | null;
  server: ServerStatus | null;
  system: DetailedSystemInfo | null;
}

export function HomeTiles({ manifest, server, system }: HomeTilesProps) {
  const state = server?.online === true ? t.online : t.offline;
  return (
    <div className="home-tiles">
      <StatTile
        label={t.tilePlayers}
        value={`${dash(server?.players?.online)} / ${dash(server?.players?.max)}`}
        hint={state}
      />
      <StatTile label={t.tileLatency} value={`${dash(server?.ping)}${t.ms}`} hint={state} />
      <StatTile label={t.tileCpu} value={`${dash(system?.cpuCores)}${t.cores}`} hint={dash(system?.cpuName)} />
      <StatTile
        label={t.tileMinecraft}
        value={dash(manifest?.minecraft.version)}
        hint={manifest ? t.mods(modCount(manifest)) : t.none}
      />
    </div>
  );
}
