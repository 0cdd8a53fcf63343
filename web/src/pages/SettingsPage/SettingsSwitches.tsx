import { useTranslation } from 'react-i18next';
import { settingsTexts as t } from '../../i18n/settings';
import type { LauncherSettings } from '../../stores/settingsStore';
import { SwitchCard } from './SwitchCard';
import type { SettingsActions } from './useSettingsActions';

interface SettingsSwitchesProps {
  settings: LauncherSettings;
  actions: Pick<SettingsActions, 'patchGeneral' | 'patchJava'>;
}

// The launcher, performance and privacy switches.
export function SettingsSwitches({ settings, actions }: SettingsSwitchesProps) {
  const { t: tr } = useTranslation();
  const { general, java } = settings;
  const { patchGeneral, patchJava } = actions;
  return (
    <>
      <SwitchCard
        id="settings-launcher"
        title={t.launcher}
        rows={[
          {
            label: t.autoSync,
            description: t.autoSyncDesc,
            checked: general.autoSyncBeforeLaunch,
            onToggle: (v) => patchGeneral({ autoSyncBeforeLaunch: v }),
          },
          {
            label: t.delta,
            description: t.deltaDesc,
            checked: general.deltaUpdates,
            onToggle: (v) => patchGeneral({ deltaUpdates: v }),
          },
        ]}
      />
      <SwitchCard
        id="settings-performance"
        title={tr('settings.performance.title')}
        rows={[
          {
            label: tr('settings.performance.jvmOptimized.label'),
            description: tr('settings.performance.jvmOptimized.desc'),
            checked: java.jvmOptimized ?? true,
            onToggle: (v) => patchJava({ jvmOptimized: v }),
          },
        ]}
      />
      <SwitchCard
        id="settings-privacy"
        title={t.privacy}
        rows={[
          {
            label: t.telemetry,
            description: t.telemetryDesc,
            checked: general.telemetryConsent,
            onToggle: (v) => patchGeneral({ telemetryConsent: v }),
          },
          {
            label: t.discord,
            description: t.discordDesc,
            checked: general.discordRichPresence,
            onToggle: (v) => patchGeneral({ discordRichPresence: v }),
          },
        ]}
      />
    </>
  );
}
