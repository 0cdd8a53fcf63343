import { useEffect, useMemo, useState } from 'react';
import { errorText } from '../../lib/errorText';
import { IconAnvil, IconDownload, IconFolder, IconRefresh, IconSearch, IconShield } from '../../components/icons';
import { notify } from '../../components/notices';
import { PageHeader } from '../../components/PageHeader';
import { StatTile } from '../../components/StatTile';
import { modpackPageTexts as T } from '../../i18n/modpack';
import { loaderName } from '../../lib/format';
import { formatBytes } from '../../modpack/native';
import { SyncModal } from '../../modpack/SyncModal';
import { SyncProgress } from '../../modpack/SyncProgress';
import { useModpack, usePlatform } from '../../modpack/useModpack';
import { gameService } from '../../native';
import { useSettingsStore } from '../../stores/settingsStore';
import { MAX_ROWS, modRows, searchRows, type ModState } from './modRows';
import './ModpackPage.css';

type Action = 'none' | 'refresh' | 'verify' | 'repair' | 'sync';

const STATE_TAGS: Record<ModState, { text: string; tone: string }> = {
  ok: { text: T.states.ok, tone: 'tag forest' },
  missing: { text: T.states.missing, tone: 'tag crimson' },
  update: { text: T.states.update, tone: 'tag gold' },
};

// A failed check counts as not running: the host refuses a sync or repair while the game runs anyway.
async function refuseWhileGameRuns(): Promise<void> {
  const running = await gameService.isMinecraftRunning().catch(() => false);
  if (running === true) throw new Error(T.gameRunning);
}

export default function ModpackPage() {
  const platform = usePlatform();
  const { manifest, status, verification, lastSync, installPath, error, refreshManifest, verify, repair, sync, openFolder, checkSpace } =
    useModpack(platform);
  const deltaUpdates = useSettingsStore((s) => s.settings.general.deltaUpdates);
  const installRoot = useSettingsStore((s) => s.settings.general.installRoot);
  const [running, setRunning] = useState<Action>('none');
  const [modalOpen, setModalOpen] = useState(false);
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
    // Asked again only when what it depends on changes while the value is still unknown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [manifest, installPath, installRoot, freeSpace === null]);

  const run = async (action: Action, body: () => Promise<void>) => {
    setRunning(action);
    try {
      await body();
    } catch (failure) {
      notify.error(errorText(failure, T.actionFailed));
    } finally {
      setRunning('none');
    }
  };

  const onRefresh = () =>
    run('refresh', async () => {
      if (await refreshManifest(true)) notify.success(T.upToDate);
    });
  const onVerify = () =>
    run('verify', async () => {
      const result = await verify();
      if (result?.valid) {
        const stale = result.stale?.length ?? 0;
        notify.success(stale > 0 ? T.playable(stale) : T.verified);
      } else {
        notify.error(T.damaged(result?.missing?.length ?? 0, result?.corrupted?.length ?? 0));
      }
    });
  const onRepair = () =>
    run('repair', async () => {
      await refuseWhileGameRuns();
      setModalOpen(true);
      const result = await repair();
      notify.success(T.repaired(result.downloadedFiles));
    });
  const onSync = () =>
    run('sync', async () => {
      await refuseWhileGameRuns();
      setModalOpen(true);
      const result = await sync();
      notify.success(T.synced(result.downloadedFiles, result.skippedFiles));
    });

  const busy = running !== 'none';
  const subtitle = `${
    manifest
      ? T.summary(manifest.files.length, formatBytes(totalSize), manifest.minecraft.version, loader, manifest.modLoader.version)
      : T.loading
  }${T.deltaPrefix}${deltaUpdates ? T.deltaOn : T.deltaOff}${T.deltaEnd}`;
  const hidden = shownRows.length - MAX_ROWS;

  return (
    <section className="page" data-page="modpack">
      <PageHeader
        eyebrow={T.eyebrow}
        title={manifest?.name || T.defaultTitle}
        subtitle={subtitle}
        actions={
          <>
            <button type="button" className="ou-btn ou-btn-ghost" disabled={busy} onClick={() => void onRefresh()}>
              <IconRefresh size={14} />
              {T.refresh}
            </button>
            <button type="button" className="ou-btn ou-btn-ghost" disabled={busy || !manifest} onClick={() => void onVerify()}>
              <IconShield size={14} />
              {T.verify}
            </button>
            <button type="button" className="ou-btn ou-btn-ghost" disabled={busy || !manifest} onClick={() => void onRepair()}>
              <IconAnvil size={14} />
              {T.repair}
            </button>
            <button type="button" className="ou-btn ou-btn-primary" disabled={busy || !manifest} onClick={() => void onSync()}>
              <IconDownload size={14} />
              {T.sync}
            </button>
          </>
        }
      />

      {error && (
        <div className="page-error" role="alert">
          {error}
        </div>
      )}

      <div className="grid-4">
        <StatTile label={T.tileMods} value={rows.length} tone="gold" />
        <StatTile label={T.tileMissing} value={verification?.missing?.length ?? 0} />
        <StatTile label={T.tileCorrupted} value={verification?.corrupted?.length ?? 0} />
        <StatTile label={T.tileStale} value={verification?.stale?.length ?? 0} />
      </div>

      <div className="card modpack-files">
        <div className="modpack-files-head">
          <h2 className="card-title">{T.filesCard}</h2>
          <div className="modpack-search">
            <IconSearch size={14} />
            <input
              className="ou-input"
              type="search"
              value={search}
              placeholder={T.search}
              aria-label={T.search}
              onChange={(event) => setSearch(event.target.value)}
            />
            <button type="button" className="ou-btn ou-btn-ghost ou-btn-sm" disabled={!installPath} onClick={() => void openFolder().catch(() => undefined)}>
              <IconFolder size={14} />
              {T.open}
            </button>
          </div>
        </div>
        {shownRows.length === 0 ? (
          <p className="muted modpack-empty">{manifest && manifest.files.length === 0 ? T.noFiles : T.noMatch}</p>
        ) : (
          <table className="modpack-table">
            <thead>
              <tr>
                <th scope="col">{T.columns.file}</th>
                <th scope="col">{T.columns.category}</th>
                <th scope="col">{T.columns.version}</th>
                <th scope="col">{T.columns.state}</th>
              </tr>
            </thead>
            <tbody>
              {shownRows.slice(0, MAX_ROWS).map((row) => (
                <tr key={row.path}>
                  <td>
                    <div className="modpack-row-name">{row.name}</div>
                    <div className="faint modpack-row-detail">{T.rowDetail(formatBytes(row.size), row.loader)}</div>
                  </td>
                  <td>{row.category}</td>
                  <td className="mono">{row.version}</td>
                  <td>
                    <span className={STATE_TAGS[row.state].tone}>{STATE_TAGS[row.state].text}</span>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        {hidden > 0 && <p className="faint modpack-hidden">{T.hidden(hidden)}</p>}
      </div>

      <div className="card modpack-log">
        <div className="modpack-log-head">
          <h2 className="card-title">{T.logCard}</h2>
          <span className="mono faint">{status}</span>
        </div>
        <SyncProgress />
        <div className="log-console modpack-console">
          <div>
            <span className="log-tag">{T.log.init}</span> <span className="log-tag">{T.log.info}</span>
            {T.log.manifest} {manifest ? T.log.version(manifest.version) : T.log.notLoaded}
          </div>
          {lastSync && (
            <div>
              <span className="log-tag">{T.log.last}</span> <span className="log-tag">{T.log.ok}</span> {lastSync.downloadedFiles}
              {T.log.downloaded} {lastSync.skippedFiles}
              {T.log.skipped}
              {lastSync.removedFiles} {T.log.removed}
            </div>
          )}
          {verification && (
            <div>
              <span className="log-tag">{T.log.ver}</span> <span className="log-tag">{T.log.verdict(verification.valid)}</span>{' '}
              {verification.missing?.length ?? 0}
              {T.log.missing} {verification.corrupted?.length ?? 0}
              {T.log.corrupted} {verification.stale?.length ?? 0}
              {T.log.stale}
            </div>
          )}
          <div>
            <span className="log-tag">{T.log.disk}</span> <span className="log-tag">{T.log.info}</span>{' '}
            {freeSpace === null ? T.log.diskUnknown : `${formatBytes(freeSpace)}${T.log.free}`}
          </div>
        </div>
      </div>

      <SyncModal open={modalOpen} onClose={() => setModalOpen(false)} />
    </section>
  );
}
