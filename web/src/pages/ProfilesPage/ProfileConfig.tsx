import { PathField } from '../../components/PathField';
import { profilesTexts as t } from '../../i18n/profiles';
import { settingsTexts } from '../../i18n/settings';
import { argumentLines } from '../../memory/args';
import { MemoryEditor } from '../../memory/MemoryEditor';
import { PAGE_MOD_COUNT, ramRecommendation } from '../../memory/memory';
import { RuntimeSelect } from '../../memory/RuntimeSelect';
import type { ProfilesActions } from './useProfilesActions';
import type { useProfilesData } from './useProfilesData';

function ArgsField({
  label,
  value,
  onChange,
}: {
  label: string;
  value: string[];
  onChange: (lines: string[]) => void;
}) {
  return (
    <label className="profiles-field">
      <span>{label}</span>
      <textarea
        className="ou-textarea arg-area"
        value={value.join('\n')}
        onChange={(e) => onChange(argumentLines(e.target.value))}
      />
    </label>
  );
}

// The selected profile's fields: name, Java, memory, folder and arguments.
export function ProfileConfig({
  data,
  actions,
}: {
  data: ReturnType<typeof useProfilesData>;
  actions: ProfilesActions;
}) {
  const { selected, system, runtimes } = data;
  const { save } = actions;
  const totalMb = system?.totalMemoryMb ?? 16384;
  const recommendation = ramRecommendation(totalMb, PAGE_MOD_COUNT);
  const maxMb = selected.maxMemoryMb || recommendation.recommendedMb;
  const minMb = selected.minMemoryMb || recommendation.minMb;
  return (
    <section className="card profiles-config" aria-labelledby="profile-config-title">
      <h2 id="profile-config-title">
        {t.configuration}
        {selected.name}
      </h2>
      <label className="profiles-field">
        <span>{t.name}</span>
        <input className="ou-input" value={selected.name} onChange={(e) => void save({ name: e.target.value })} />
      </label>
      <PathField
        id="profile-java"
        className="profiles-field"
        label={t.javaPath}
        value={selected.javaPath ?? ''}
        placeholder={data.javaPathSetting || t.javaAuto}
        chooseLabel={t.chooseFolder}
        onChange={(javaPath) => void save({ javaPath })}
        onPick={(folder) => void actions.picked('javaPath', folder, t.javaPathUpdated)}
      >
        {runtimes.length > 0 && (
          <RuntimeSelect
            label={settingsTexts.chooseDetected}
            runtimes={runtimes}
            onPick={(path) => void save({ javaPath: path })}
          />
        )}
      </PathField>
      <MemoryEditor
        maxMb={maxMb}
        minMb={minMb}
        recommendation={recommendation}
        systemReady={system !== null}
        heading={t.memory}
        presetNotice={(g, write) => t.presetNotice(g, write.minMemoryMb / 1024)}
        flagsLine={`-Xms${Math.round(minMb / 1024)}G -Xmx${Math.round(maxMb / 1024)}G`}
        systemLine={t.systemLine(
          Math.round(totalMb / 1024),
          recommendation.minMb / 1024,
          recommendation.maxAllowedMb / 1024,
        )}
        minimumLabel={t.minSlider}
        onWrite={actions.writeMemory}
      />
      <PathField
        id="profile-dir"
        className="profiles-field"
        label={t.gameDir}
        value={selected.gameDir}
        placeholder={t.gameDirPlaceholder}
        chooseLabel={t.chooseFolder}
        onChange={(gameDir) => void save({ gameDir })}
        onPick={(folder) => void actions.picked('gameDir', folder, t.gameDirUpdated)}
      />
      <ArgsField label={t.jvmArgs} value={selected.jvmArgs} onChange={(jvmArgs) => void save({ jvmArgs })} />
      <ArgsField
        label={t.minecraftArgs}
        value={selected.minecraftArgs}
        onChange={(minecraftArgs) => void save({ minecraftArgs })}
      />
    </section>
  );
}
