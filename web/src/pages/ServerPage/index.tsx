import { useEffect, useRef, useState } from 'react';
import { Link } from 'react-router';
import { errorText } from '../../lib/errorText';
import { fetchServerStatus } from '../../api/endpoints';
import type { ServerStatus } from '../../api/types';
import { IconPlay, IconRefresh } from '../../components/icons';
import { PageHeader } from '../../components/PageHeader';
import { StatTile } from '../../components/StatTile';
import { serverTexts as t } from '../../i18n/server';
import { formatTime } from '../../lib/format';
import { useModpackStore } from '../../stores/modpackStore';
import './server.css';

export const SERVER_POLL_MS = 60_000;

function label(status: ServerStatus | null): { text: string; tone: 'warning' | 'success' | 'offline' } {
  if (status?.partial || status?.stale) return { text: t.stabilising, tone: 'warning' };
  if (status?.online) return { text: t.online, tone: 'success' };
  return { text: t.offline, tone: 'offline' };
}

const present = (value: unknown) => (value === undefined || value === null || value === '' ? t.none : String(value));
// Zero means "not known" for the maximum and the ping.
const positive = (value: number | undefined) => (value ? String(value) : t.none);

export default function ServerPage() {
  const manifest = useModpackStore((s) => s.manifest);
  const [status, setStatus] = useState<ServerStatus | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);

  const load = async () => {
    setLoading(true);
    try {
      const next = await fetchServerStatus();
      if (!live.current) return;
      setStatus(next);
      setError(null);
    } catch (failure) {
      if (live.current) setError(errorText(failure, t.loadFailed));
    } finally {
      if (live.current) setLoading(false);
    }
  };

  useEffect(() => {
    live.current = true;
    void load();
    const timer = setInterval(() => void load(), SERVER_POLL_MS);
    return () => {
      live.current = false;
      clearInterval(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const state = label(status);
  const players = status?.players;
  const online = players?.online ?? undefined;
  const playersValue = t.playersValue(present(online), positive(players?.max));
  const list = players?.list ?? [];
  const avatarOf = (name: string) => players?.details?.find((d) => d.name === name)?.avatarUrl;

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
          <p className="server-muted">{status?.lastChecked ? t.lastPing + formatTime(status.lastChecked) : t.waiting}</p>
        </div>
      </div>

      <div className="grid-4">
        <StatTile label={t.tiles.players} value={playersValue} />
        <StatTile label={t.tiles.latency} value={status?.ping ? `${status.ping}${t.ms}` : t.none} />
        <StatTile label={t.tiles.version} value={present(status?.version)} />
        <StatTile label={t.tiles.motd} value={status?.motd ? status.motd.slice(0, 24) : t.none} />
      </div>

      <div className="server-grid">
        <section className="card server-card" aria-labelledby="server-players">
          <div className="server-card-head">
            <h2 id="server-players" className="card-title">{t.playersTitle}</h2>
            <span className="server-mono">{playersValue}</span>
          </div>
          {list.length === 0 ? (
            <p className="server-muted">{t.noPlayers}</p>
          ) : (
            <ul className="server-players">
              {list.map((name) => {
                const avatar = avatarOf(name);
                return (
                  <li key={name} className="server-player">
                    {avatar ? (
                      <img className="server-avatar" src={avatar} alt="" width={28} height={28} />
                    ) : (
                      <span className="server-avatar server-initials" aria-hidden="true">
                        {name.slice(0, 2).toUpperCase()}
                      </span>
                    )}
                    <span>
                      <span className="server-player-name">{name}</span>
                      <span className="server-muted server-caption">{t.playerCaption}</span>
                    </span>
                  </li>
                );
              })}
            </ul>
          )}
        </section>

        <div className="server-side">
          <section className="card server-card" aria-labelledby="server-secure">
            <h2 id="server-secure" className="card-title">{t.secureTitle}</h2>
            <p>{t.secureLead}</p>
            <p className="server-muted">{t.secureText}</p>
            <div className="server-tags">
              <span className="tag">{t.tagAuto}</span>
              <span className="tag">{t.tagModpack}</span>
              {manifest && <span className="tag">{manifest.name || t.tagFallback}</span>}
            </div>
            <Link className="ou-btn ou-btn-primary server-full" to="/home">
              {t.launchFromHome}
            </Link>
          </section>

          <section className="card server-card" aria-labelledby="server-loader">
            <h2 id="server-loader" className="card-title">{t.loaderTitle}</h2>
            <p className="server-loader">
              {manifest ? (manifest.modLoader?.type === 'forge' ? t.forge : present(manifest.modLoader?.type)) : t.none}
            </p>
            <p className="server-muted">
              {manifest ? t.loaderMods(manifest.name, present(manifest.pack?.expectedModsCount)) : t.loading}
            </p>
            <div className="server-tags">
              <span className="tag">{t.tagCompatible}</span>
              <span className="tag">{t.tagIntegrity}</span>
            </div>
          </section>
        </div>
      </div>
    </section>
  );
}
