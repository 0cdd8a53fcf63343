import type { ServerStatus } from '../../api/types';
import { serverTexts as t } from '../../i18n/server';

// Who is on the server, each with the avatar the server gave, else the name's initials.
export function PlayersCard({ players, count }: { players: ServerStatus['players'] | undefined; count: string }) {
  const list = players?.list ?? [];
  const avatarOf = (name: string) => players?.details?.find((d) => d.name === name)?.avatarUrl;
  return (
    <section className="card server-card" aria-labelledby="server-players">
      <div className="server-card-head">
        <h2 id="server-players" className="card-title">
          {t.playersTitle}
        </h2>
        <span className="server-mono">{count}</span>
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
  );
}
