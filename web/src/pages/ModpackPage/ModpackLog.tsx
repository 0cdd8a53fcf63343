import { modpackPageTexts as T } from '../../i18n/modpack';
import { formatBytes } from '../../modpack/native';
import { SyncProgress } from '../../modpack/SyncProgress';
import type { useModpackPageData } from './useModpackPageData';

// The pack's journal: the progress of a run, the manifest, the last sync and check, the free space.
export function ModpackLog({ data }: { data: ReturnType<typeof useModpackPageData> }) {
  const { manifest, status, lastSync, verification } = data.modpack;
  const { freeSpace } = data;
  return (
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
            <span className="log-tag">{T.log.last}</span> <span className="log-tag">{T.log.ok}</span>{' '}
            {lastSync.downloadedFiles}
            {T.log.downloaded} {lastSync.skippedFiles}
            {T.log.skipped}
            {lastSync.removedFiles} {T.log.removed}
          </div>
        )}
        {verification && (
          <div>
            <span className="log-tag">{T.log.ver}</span>{' '}
            <span className="log-tag">{T.log.verdict(verification.valid)}</span> {verification.missing?.length ?? 0}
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
  );
}
