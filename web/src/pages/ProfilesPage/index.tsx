import { IconPlus } from '../../components/icons';
import { PageHeader } from '../../components/PageHeader';
import { profilesTexts as t } from '../../i18n/profiles';
import { ProfileCard } from './ProfileCard';
import { ProfileConfig } from './ProfileConfig';
import { useProfilesActions } from './useProfilesActions';
import { useProfilesData } from './useProfilesData';
import './profiles.css';

export default function ProfilesPage() {
  const data = useProfilesData();
  const actions = useProfilesActions(data.selected);
  const { profiles, selected, runtimes } = data;
  const shownRuntime = runtimes.find((r) => r.recommended) ?? runtimes[0];
  const systemGb = Math.round((data.system?.totalMemoryMb ?? 16384) / 1024);

  return (
    <section className="page" data-page="profiles">
      <PageHeader
        eyebrow={t.eyebrow}
        title={t.title}
        subtitle={t.subtitle(profiles.length, shownRuntime ? t.javaDetected(shownRuntime.version) : t.noJava, systemGb)}
        actions={
          <button type="button" className="ou-btn ou-btn-primary" onClick={() => void actions.create()}>
            <IconPlus />
            {t.create}
          </button>
        }
      />
      <div className="grid-4">
        {profiles.map((profile) => (
          <ProfileCard
            key={profile.id}
            profile={profile}
            active={profile.id === selected.id}
            defaultMaxMb={data.defaultMaxMb}
            removable={profiles.length > 1}
            actions={actions}
          />
        ))}
      </div>
      <ProfileConfig data={data} actions={actions} />
    </section>
  );
}
