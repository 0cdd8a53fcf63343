import { useCallback, useEffect, useState } from 'react';
import { fetchLauncherRelease, isNewerVersion, type BootstrapManifest } from '../../api';
import { errorText } from '../../lib/errorText';
import { IconDownload, IconRefresh, IconWarning } from '../../components/icons';
import { updatesTexts as t } from '../../i18n/updates';
import { PageHeader } from '../../components/PageHeader';
import { useModpack, usePlatform } from '../../modpack/useModpack';
import { checkForUpdate, isDesktopHost, type UpdateCheckResult } from '../../native';
import { installUpdate } from './install';
import { appVersion } from '../../shell/windowControls';
import './updates.css';

const BUILD_VERSION = '2.0.10';
const noUpdate: UpdateCheckResult = { available: false, size: 0, critical: false };

export default function UpdatesPage() {
  const platform = usePlatform();
  const { manifest } = useModpack(platform);
  const [release, setRelease] = useState<BootstrapManifest | null>(null);
  const [update, setUpdate] = useState<UpdateCheckResult>(noUpdate);
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [localVersion, setLocalVersion] = useState(BUILD_VERSION);
  const platformId = platform?.platform;
  const inHost = isDesktopHost();

  const check = useCallback(async () => {
    setChecking(true);
    setError(null);
    try {
      setRelease(await fetchLauncherRelease(platformId).catch(() => null));
      if (isDesktopHost()) {
        const [version, result] = await Promise.all([
          appVersion(),
          checkForUpdate().catch(() => noUpdate),
        ]);
        setLocalVersion(version);
        setUpdate(result?.available && isNewerVersion(result.version, version) ? result : noUpdate);
      }
    } catch (failure) {
      setError(errorText(failure, t.checkFailed));
    } finally {
      setChecking(false);
    }
  }, [platformId]);

  useEffect(() => {
    void check();
  }, [check]);

  const install = () => installUpdate(update, setInstalling);

  const version = update.version ?? '';
  const installButton = (label: string, className: string) => (
    <button type="button" className={className} disabled={installing} onClick={() => void install()}>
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
          <button type="button" className="ou-btn ou-btn-ghost" disabled={checking} onClick={() => void check()}>
            <IconRefresh size={14} />
            {checking ? t.checking : t.checkNow}
          </button>
        }
      />

      {error && (
        <div className="updates-error" role="alert">
          {error}
        </div>
      )}

      {update.available && update.critical === true && (
        <div className="updates-alert" role="alert">
          <IconWarning size={20} />
          <div>
            <p className="updates-alert-title">{t.alertTitle}</p>
            <p>{t.alertBody(version)}</p>
          </div>
          {installButton(t.installNow, 'ou-btn ou-btn-danger')}
        </div>
      )}

      <div className="updates-grid">
        <div className="card">
          <h2 className="updates-card-title">{t.available}</h2>
          {update.available ? (
            <div className="updates-item">
              <p className="updates-item-name">
                {t.availableName(version)} <span className="tag">{t.launcherTag}</span>
              </p>
              <p className="muted">{update.notes || t.signedUpdate}</p>
              {installButton(t.installRestart, 'ou-btn ou-btn-primary')}
            </div>
          ) : (
            <>
              <p className="muted">{t.none}</p>
              {release && (
                <p className="updates-release">
                  {t.lastRelease(release.version)}
                  {release.changelog ? ` · ${release.changelog}` : ''}
                </p>
              )}
            </>
          )}
        </div>

        <div className="card">
          <h2 className="updates-card-title">{t.current}</h2>
          <dl className="updates-facts">
            <div>
              <dt>{t.localLauncher}</dt>
              <dd>{t.localLauncherValue(localVersion, platformId ?? t.browserPlatform)}</dd>
            </div>
            <div>
              <dt>{t.localManifest}</dt>
              <dd>{manifest?.name ?? t.loading}</dd>
            </div>
            <div>
              <dt>{t.channel}</dt>
              <dd>{manifest?.channel ?? t.noChannel}</dd>
            </div>
            <div>
              <dt>{t.nativeUpdater}</dt>
              <dd>{inHost ? (update.available ? t.updateFound : t.upToDate) : t.webMode}</dd>
            </div>
          </dl>
        </div>
      </div>
    </section>
  );
}
