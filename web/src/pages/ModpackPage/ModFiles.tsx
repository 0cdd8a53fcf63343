import { IconFolder, IconSearch } from '../../components/icons';
import { modpackPageTexts as T } from '../../i18n/modpack';
import { formatBytes } from '../../modpack/native';
import { MAX_ROWS, type ModState } from './modRows';
import type { useModpackPageData } from './useModpackPageData';

const STATE_TAGS: Record<ModState, { text: string; tone: string }> = {
  ok: { text: T.states.ok, tone: 'tag forest' },
  missing: { text: T.states.missing, tone: 'tag crimson' },
  update: { text: T.states.update, tone: 'tag gold' },
};

// The pack's files as a searchable table, MAX_ROWS at the most, and the way to their folder.
export function ModFiles({ data }: { data: ReturnType<typeof useModpackPageData> }) {
  const { modpack, shownRows, search, setSearch } = data;
  const { manifest, installPath, openFolder } = modpack;
  const hidden = shownRows.length - MAX_ROWS;
  return (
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
          <button
            type="button"
            className="ou-btn ou-btn-ghost ou-btn-sm"
            disabled={!installPath}
            onClick={() => void openFolder().catch(() => undefined)}
          >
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
  );
}
