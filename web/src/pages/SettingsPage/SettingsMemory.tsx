import { useTranslation } from 'react-i18next';
import { settingsTexts as t } from '../../i18n/settings';
import { autoRamMb, isRamUserSet } from '../../launch/memory';
import { argumentLines } from '../../memory/args';
import { MemoryEditor } from '../../memory/MemoryEditor';
import { PAGE_MOD_COUNT, ramRecommendation } from '../../memory/memory';
import type { SettingsActions } from './useSettingsActions';
import type { useSettingsData } from './useSettingsData';

// The default memory, automatic until the player sizes it, and the global JVM arguments.
export function SettingsMemory({
  data,
  actions,
}: {
  data: ReturnType<typeof useSettingsData>;
  actions: SettingsActions;
}) {
  const { t: tr } = useTranslation();
  const { system, profile } = data;
  const java = data.settings.java;
  const totalMb = system?.totalMemoryMb ?? 16384;
  const systemGb = totalMb / 1024;
  const recommendation = ramRecommendation(totalMb, PAGE_MOD_COUNT);
  const automatic = (java.jvmOptimized ?? true) && !isRamUserSet(java, profile);
  const autoGb = system ? String(Math.round((autoRamMb(system.totalMemoryMb) / 1024) * 10) / 10) : t.autoPending;
  const flags = `-Xms${Math.round(java.minMemoryMb / 1024)}G -Xmx${Math.round(java.maxMemoryMb / 1024)}G`;
  return (
    <>
      <MemoryEditor
        maxMb={java.maxMemoryMb}
        minMb={java.minMemoryMb}
        recommendation={recommendation}
        systemReady={system !== null}
        heading={t.ram}
        presetNotice={(g) => t.ramPreset(g)}
        flagsLine={automatic ? t.autoLine(autoGb) : flags}
        systemLine={t.systemLine(systemGb.toFixed(1), recommendation.minMb / 1024, recommendation.maxAllowedMb / 1024)}
        extra={automatic && <p className="settings-muted">{tr('settings.performance.ramAuto', { gb: autoGb })}</p>}
        minimumLabel={t.minSlider}
        onWrite={actions.writeMemory}
      />
      <label className="settings-field">
        <span>{t.jvmArgs}</span>
        <textarea
          className="ou-textarea arg-area"
          value={java.jvmArgs.join('\n')}
          onChange={(e) => actions.patchJava({ jvmArgs: argumentLines(e.target.value) })}
        />
      </label>
    </>
  );
}
