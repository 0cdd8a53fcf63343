import { PageHeader } from '../../components/PageHeader';
import { settingsTexts as t } from '../../i18n/settings';
import { JavaSection } from './JavaSection';
import { LegalSection } from './LegalSection';
import { SettingsSwitches } from './SettingsSwitches';
import { useSettingsActions } from './useSettingsActions';
import { useSettingsData } from './useSettingsData';
import './settings.css';

export default function SettingsPage() {
  const data = useSettingsData();
  const actions = useSettingsActions(data.showJava);
  const { system } = data;
  const systemLine = system
    ? t.system(system.osName, system.osVersion, system.cpuCount, (system.totalMemoryMb / 1024).toFixed(0))
    : t.systemPending;

  return (
    <section className="page" data-page="settings">
      <PageHeader eyebrow={t.eyebrow} title={t.title} subtitle={`${t.subtitle} ${systemLine}`} />
      <SettingsSwitches settings={data.settings} actions={actions} />
      <JavaSection data={data} actions={actions} />
      <LegalSection acceptedVersion={data.settings.legalAcceptedVersion} />
    </section>
  );
}
