import { PageHeader } from '../../components/PageHeader';
import { StatTile } from '../../components/StatTile';
import { modpackPageTexts as T } from '../../i18n/modpack';
import { formatBytes } from '../../modpack/native';
import { SyncModal } from '../../modpack/SyncModal';
import { useSettingsStore } from '../../stores/settingsStore';
import { ModFiles } from './ModFiles';
import { ModpackButtons } from './ModpackButtons';
import { ModpackLog } from './ModpackLog';
import { useModpackPageActions } from './useModpackPageActions';
import { useModpackPageData } from './useModpackPageData';
import './ModpackPage.css';

export default function ModpackPage() {
  const data = useModpackPageData();
  const actions = useModpackPageActions(data.modpack);
  const deltaUpdates = useSettingsStore((s) => s.settings.general.deltaUpdates);
  const { manifest, verification, error } = data.modpack;
  const summary = manifest
    ? T.summary(
        manifest.files.length,
        formatBytes(data.totalSize),
        manifest.minecraft.version,
        data.loader,
        manifest.modLoader.version,
      )
    : T.loading;

  return (
    <section className="page" data-page="modpack">
      <PageHeader
        eyebrow={T.eyebrow}
        title={manifest?.name || T.defaultTitle}
        subtitle={`${summary}${T.deltaPrefix}${deltaUpdates ? T.deltaOn : T.deltaOff}${T.deltaEnd}`}
        actions={<ModpackButtons actions={actions} hasManifest={manifest !== null} />}
      />
      {error && (
        <div className="page-error" role="alert">
          {error}
        </div>
      )}
      <div className="grid-4">
        <StatTile label={T.tileMods} value={data.rows.length} tone="gold" />
        <StatTile label={T.tileMissing} value={verification?.missing?.length ?? 0} />
        <StatTile label={T.tileCorrupted} value={verification?.corrupted?.length ?? 0} />
        <StatTile label={T.tileStale} value={verification?.stale?.length ?? 0} />
      </div>
      <ModFiles data={data} />
      <ModpackLog data={data} />
      <SyncModal open={actions.modalOpen} onClose={actions.closeModal} />
    </section>
  );
}
