import { Link } from 'react-router';
import { IconPlay, IconRefresh } from '../../components/icons';
import { PageHeader } from '../../components/PageHeader';
import { StatTile } from '../../components/StatTile';
import { serverTexts as t } from '../../i18n/server';
import { formatTime } from '../../lib/format';
import { useModpackStore } from '../../stores/modpackStore';
import { PlayersCard } from './PlayersCard';
import { ServerSide } from './ServerSide';
import { positive, present, statusLabel } from './serverView';
import { useServerData } from './useServerData';
import './server.css';

export default function ServerPage() {
  const manifest = useModpackStore((s) => s.manifest);
  const { status, loading, error, load } = useServerData();
  const state = statusLabel(status);
  const players = status?.players;
  const online = players?.online ?? undefined;
  const playersValue = t.playersValue(present(online), positive(players?.max));

  return (
    <section className="page" data-page="server">
      <PageHeader
        eyebrow={t.eyebrow}
        title={t.title}
        subtitle={
          (status
            ? t.subtitlePlayers(present(online), positive(players?.max), positive(status.ping))
            : t.subtitleWaiting) + t.subtitleTail
        }
        actions={
          <>
            <button type="button" className="ou-btn" disabled={loading} onClick={() => void load()}>
              <IconRefresh />
              {t.refresh}
            </button>
            <Link className="ou-btn ou-btn-primary" to="/home">
              <IconPlay />
              {t.launch}
            </Link>
          </>
        }
      />
      {error && (
        <p className="page-error" role="alert">
          {error}
        </p>
      )}
      <div className="card server-status">
        <span className={`server-dot ${state.tone}`} aria-hidden="true" />
        <div>
          <p className="server-status-label">{state.text}</p>
          <p className="server-muted">
            {status?.lastChecked ? t.lastPing + formatTime(status.lastChecked) : t.waiting}
          </p>
        </div>
      </div>
      <div className="grid-4">
        <StatTile label={t.tiles.players} value={playersValue} />
        <StatTile label={t.tiles.latency} value={status?.ping ? `${status.ping}${t.ms}` : t.none} />
        <StatTile label={t.tiles.version} value={present(status?.version)} />
        <StatTile label={t.tiles.motd} value={status?.motd ? status.motd.slice(0, 24) : t.none} />
      </div>
      <div className="server-grid">
        <PlayersCard players={players} count={playersValue} />
        <ServerSide manifest={manifest} />
      </div>
    </section>
  );
}
