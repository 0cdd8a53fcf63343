import { profilesTexts as t } from '../../i18n/profiles';
import { formatDate } from '../../lib/format';
import type { LaunchProfile } from '../../native';
import type { ProfilesActions } from './useProfilesActions';

const lastSegments = (path: string, n: number) => path.split('/').slice(-n).join('/');

interface ProfileCardProps {
  profile: LaunchProfile;
  active: boolean;
  defaultMaxMb: number;
  // The last profile cannot be deleted.
  removable: boolean;
  actions: ProfilesActions;
}

// One profile: a click or Enter selects it for editing.
export function ProfileCard({ profile, active, defaultMaxMb, removable, actions }: ProfileCardProps) {
  const gb = (profile.maxMemoryMb || defaultMaxMb) / 1024;
  return (
    <article
      className={`card profile-card${active ? ' active' : ''}`}
      tabIndex={0}
      aria-label={profile.name}
      aria-current={active ? 'true' : undefined}
      onClick={() => actions.select(profile.id)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' && e.target === e.currentTarget) {
          e.preventDefault();
          actions.select(profile.id);
        }
      }}
    >
      <h2 className="profile-name">{profile.name}</h2>
      <p className="profiles-muted">{t.cardMeta(gb)}</p>
      <dl className="profile-rows">
        <dt>{t.java}</dt>
        <dd>{profile.javaPath ? lastSegments(profile.javaPath, 3) : t.auto}</dd>
        <dt>{t.ram}</dt>
        <dd>{t.ramValue(gb)}</dd>
        <dt>{t.played}</dt>
        <dd>{profile.lastUsedAt ? formatDate(profile.lastUsedAt) : t.none}</dd>
      </dl>
      <div className="profile-actions">
        <button
          type="button"
          className="ou-btn ou-btn-sm"
          onClick={(e) => {
            e.stopPropagation();
            void actions.duplicate(profile.id);
          }}
        >
          {t.duplicate}
        </button>
        <button
          type="button"
          className="ou-btn ou-btn-sm ou-btn-danger"
          disabled={!removable}
          onClick={(e) => {
            e.stopPropagation();
            void actions.remove(profile);
          }}
        >
          {t.remove}
        </button>
      </div>
    </article>
  );
}
