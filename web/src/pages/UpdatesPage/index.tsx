import { useState } from 'react';
import { IconDownload, IconRefresh, IconWarning } from '../../components/icons';
import { PageHeader } from '../../components/PageHeader';
import { updatesTexts as t } from '../../i18n/updates';
import { useModpack, usePlatform } from '../../modpack/useModpack';
import { isDesktopHost } from '../../native';
import { installUpdate } from './install';
import { AvailableCard, CurrentCard } from './UpdatesCards';
import { useUpdatesData } from './useUpdatesData';
import './updates.css';

export default function UpdatesPage() {
  const platform = usePlatform();
  const { manifest } = useModpack(platform);
  const platformId = platform?.platform;
  const data = useUpdatesData(platformId);
  const { update } = data;
  const [installing, setInstalling] = useState(false);

  const installButton = (label: string, className: string) => (
    <button
      type="button"
      className={className}
      disabled={installing}
      onClick={() => void installUpdate(update, setInstalling)}
    >
      <IconDownload size={14} />
      {installing ? t.installing : label}
    </button>
  );

  return (
    <section className="page" data-page="updates">
      <PageHeader
        eyebrow={t.eyebrow}
        title={t.title}
        subtitle={t.subtitle}
        actions={
          <button
            type="button"
            className="ou-btn ou-btn-ghost"
            disabled={data.checking}
            onClick={() => void data.check()}
          >
            <IconRefresh size={14} />
            {data.checking ? t.checking : t.checkNow}
          </button>
        }
      />
      {data.error && (
        <div className="updates-error" role="alert">
          {data.error}
        </div>
      )}
      {update.available && update.critical === true && (
        <div className="updates-alert" role="alert">
          <IconWarning size={20} />
          <div>
            <p className="updates-alert-title">{t.alertTitle}</p>
            <p>{t.alertBody(update.version ?? '')}</p>
          </div>
          {installButton(t.installNow, 'ou-btn ou-btn-danger')}
        </div>
      )}
      <div className="updates-grid">
        <AvailableCard
          update={update}
          release={data.release}
          installButton={installButton(t.installRestart, 'ou-btn ou-btn-primary')}
        />
        <CurrentCard
          localVersion={data.localVersion}
          platformId={platformId}
          manifest={manifest}
          inHost={isDesktopHost()}
          updateFound={update.available}
        />
      </div>
    </section>
  );
}
