import { useEffect, useRef, useState } from 'react';
import { IconFolder, IconPlus } from '../../components/icons';
import { notify } from '../../components/notices';
import { PageHeader } from '../../components/PageHeader';
import { profilesTexts as t } from '../../i18n/profiles';
import { settingsTexts } from '../../i18n/settings';
import { formatDate } from '../../lib/format';
import { argumentLines } from '../../memory/args';
import { MemoryEditor } from '../../memory/MemoryEditor';
import { PAGE_MOD_COUNT, ramRecommendation, type MemoryWrite } from '../../memory/memory';
import { readSystemInfo } from '../../memory/systemInfo';
import { gameService, javaService, type DetectedJavaRuntime, type LaunchProfile, type SystemInfo } from '../../native';
import { useProfilesStore } from '../../stores/profilesStore';
import { useSettingsStore } from '../../stores/settingsStore';
import { RuntimeSelect } from '../../memory/RuntimeSelect';
import { usableRuntimes } from '../../memory/runtimes';
import './profiles.css';

export const UNDO_MS = 5_000;

const lastSegments = (path: string, n: number) => path.split('/').slice(-n).join('/');

export default function ProfilesPage() {
  const profiles = useProfilesStore((s) => s.profiles);
  const selectedId = useProfilesStore((s) => s.selectedProfileId);
  const javaPathSetting = useSettingsStore((s) => s.settings.java.path);
  const defaultMaxMb = useSettingsStore((s) => s.settings.java.maxMemoryMb);
  const [system, setSystem] = useState<SystemInfo | null>(null);
  const [runtimes, setRuntimes] = useState<DetectedJavaRuntime[]>([]);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);

  useEffect(() => {
    let current = true;
    void readSystemInfo().then((info) => current && setSystem(info));
    void javaService.detectRuntimes(javaPathSetting).then((result) => {
      if (current) setRuntimes(usableRuntimes(result.runtimes));
    });
    return () => {
      current = false;
    };
  }, [javaPathSetting]);

  const selected = profiles.find((p) => p.id === selectedId) ?? profiles[0]!;
  const totalMb = system?.totalMemoryMb ?? 16384;
  const recommendation = ramRecommendation(totalMb, PAGE_MOD_COUNT);
  const systemGb = Math.round(totalMb / 1024);
  const maxMb = selected.maxMemoryMb || recommendation.recommendedMb;
  const minMb = selected.minMemoryMb || recommendation.minMb;
  const shownRuntime = runtimes.find((r) => r.recommended) ?? runtimes[0];

  const save = async (change: Partial<LaunchProfile>) => {
    // The latest copy: two edits in a row must not undo each other.
    const { profiles: now, selectedProfileId } = useProfilesStore.getState();
    const base = now.find((p) => p.id === selected.id) ?? now.find((p) => p.id === selectedProfileId) ?? selected;
    const next = { ...base, ...change };
    await useProfilesStore.getState().saveProfile(next);
    await useSettingsStore.getState().setLastProfileId(next.id);
  };

  const create = async () => {
    const store = useProfilesStore.getState();
    const profile = await store.createProfile();
    await store.selectProfile(profile.id);
    await useSettingsStore.getState().setLastProfileId(profile.id);
    notify.success(t.created);
  };

  const duplicate = async (id: string) => {
    await useProfilesStore.getState().duplicateProfile(id);
    notify.success(t.duplicated);
  };

  const remove = async (profile: LaunchProfile) => {
    await useProfilesStore.getState().deleteProfile(profile.id);
    notify.undo({
      content: (
        <>
          {t.removedBefore}
          <strong>{profile.name}</strong>
          {t.removedAfter}
        </>
      ),
      actionLabel: t.undo,
      durationMs: UNDO_MS,
      onAction: () => {
        void useProfilesStore
          .getState()
          .saveProfile(profile)
          .then(() => notify.success(t.restored(profile.name)));
      },
    });
  };

  const pickFolder = async (field: 'javaPath' | 'gameDir', notice: string) => {
    const folder = await gameService.pickDirectory();
    if (!folder) return;
    await save({ [field]: folder });
    notify.success(notice);
  };

  const writeMemory = (write: MemoryWrite) => {
    const change: Partial<LaunchProfile> = { minMemoryMb: write.minMemoryMb };
    if (write.maxMemoryMb !== undefined) change.maxMemoryMb = write.maxMemoryMb;
    void save(change);
  };

  return (
    <section className="page" data-page="profiles">
      <PageHeader
        eyebrow={t.eyebrow}
        title={t.title}
        subtitle={t.subtitle(profiles.length, shownRuntime ? t.javaDetected(shownRuntime.version) : t.noJava, systemGb)}
        actions={
          <button type="button" className="ou-btn ou-btn-primary" onClick={() => void create()}>
            <IconPlus />
            {t.create}
          </button>
        }
      />

      <div className="grid-4">
        {profiles.map((profile) => {
          const gb = (profile.maxMemoryMb || defaultMaxMb) / 1024;
          const active = profile.id === selected.id;
          return (
            <article
              key={profile.id}
              className={`card profile-card${active ? ' active' : ''}`}
              tabIndex={0}
              aria-label={profile.name}
              aria-current={active ? 'true' : undefined}
              onClick={() => void useProfilesStore.getState().selectProfile(profile.id)}
              onKeyDown={(e) => {
                if (e.key === 'Enter' && e.target === e.currentTarget) {
                  e.preventDefault();
                  void useProfilesStore.getState().selectProfile(profile.id);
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
                    void duplicate(profile.id);
                  }}
                >
                  {t.duplicate}
                </button>
                <button
                  type="button"
                  className="ou-btn ou-btn-sm ou-btn-danger"
                  disabled={profiles.length <= 1}
                  onClick={(e) => {
                    e.stopPropagation();
                    void remove(profile);
                  }}
                >
                  {t.remove}
                </button>
              </div>
            </article>
          );
        })}
      </div>

      <section className="card profiles-config" aria-labelledby="profile-config-title">
        <h2 id="profile-config-title">
          {t.configuration}
          {selected.name}
        </h2>
        <label className="profiles-field">
          <span>{t.name}</span>
          <input className="ou-input" value={selected.name} onChange={(e) => void save({ name: e.target.value })} />
        </label>

        <div className="profiles-field">
          <label htmlFor="profile-java">{t.javaPath}</label>
          <div className="profiles-inline">
            <input
              id="profile-java"
              className="ou-input"
              value={selected.javaPath ?? ''}
              placeholder={javaPathSetting || t.javaAuto}
              onChange={(e) => void save({ javaPath: e.target.value })}
            />
            <button
              type="button"
              className="ou-btn ou-btn-sm"
              aria-label={t.chooseFolder}
              title={t.chooseFolder}
              onClick={() => void pickFolder('javaPath', t.javaPathUpdated)}
            >
              <IconFolder />
            </button>
          </div>
          {runtimes.length > 0 && (
            <RuntimeSelect label={settingsTexts.chooseDetected} runtimes={runtimes} onPick={(path) => void save({ javaPath: path })} />
          )}
        </div>

        <MemoryEditor
          maxMb={maxMb}
          minMb={minMb}
          recommendation={recommendation}
          systemReady={system !== null}
          heading={t.memory}
          presetNotice={(g, write) => t.presetNotice(g, write.minMemoryMb / 1024)}
          flagsLine={`-Xms${Math.round(minMb / 1024)}G -Xmx${Math.round(maxMb / 1024)}G`}
          systemLine={t.systemLine(systemGb, recommendation.minMb / 1024, recommendation.maxAllowedMb / 1024)}
          minimumLabel={t.minSlider}
          onWrite={writeMemory}
        />

        <div className="profiles-field">
          <label htmlFor="profile-dir">{t.gameDir}</label>
          <div className="profiles-inline">
            <input
              id="profile-dir"
              className="ou-input"
              value={selected.gameDir}
              placeholder={t.gameDirPlaceholder}
              onChange={(e) => void save({ gameDir: e.target.value })}
            />
            <button
              type="button"
              className="ou-btn ou-btn-sm"
              aria-label={t.chooseFolder}
              title={t.chooseFolder}
              onClick={() => void pickFolder('gameDir', t.gameDirUpdated)}
            >
              <IconFolder />
            </button>
          </div>
        </div>

        <label className="profiles-field">
          <span>{t.jvmArgs}</span>
          <textarea
            className="ou-textarea arg-area"
            value={selected.jvmArgs.join('\n')}
            onChange={(e) => void save({ jvmArgs: argumentLines(e.target.value) })}
          />
        </label>
        <label className="profiles-field">
          <span>{t.minecraftArgs}</span>
          <textarea
            className="ou-textarea arg-area"
            value={selected.minecraftArgs.join('\n')}
            onChange={(e) => void save({ minecraftArgs: argumentLines(e.target.value) })}
          />
        </label>
      </section>
    </section>
  );
}
