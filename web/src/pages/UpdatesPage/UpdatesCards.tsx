import type { ReactNode } from 'react';
import type { BootstrapManifest } from '../../api';
import { updatesTexts as t } from '../../i18n/updates';
import type { ModpackManifest, UpdateCheckResult } from '../../native';

interface AvailableCardProps {
  update: UpdateCheckResult;
  release: BootstrapManifest | null;
  installButton: ReactNode;
}

// The update the host offers, else the latest release as the backend knows it.
export function AvailableCard({ update, release, installButton }: AvailableCardProps) {
  return (
    <div className="card">
      <h2 className="updates-card-title">{t.available}</h2>
      {update.available ? (
        <div className="updates-item">
          <p className="updates-item-name">
            {t.availableName(update.version ?? '')} <span className="tag">{t.launcherTag}</span>
          </p>
          <p className="muted">{update.notes || t.signedUpdate}</p>
          {installButton}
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
  );
}

interface CurrentCardProps {
  localVersion: string;
  platformId: string | undefined;
  manifest: ModpackManifest | null;
  inHost: boolean;
  updateFound: boolean;
}

// What runs now: the launcher, the modpack's manifest and its channel, the updater's state.
export function CurrentCard({ localVersion, platformId, manifest, inHost, updateFound }: CurrentCardProps) {
  const facts: [string, string][] = [
    [t.localLauncher, t.localLauncherValue(localVersion, platformId ?? t.browserPlatform)],
    [t.localManifest, manifest?.name ?? t.loading],
    [t.channel, manifest?.channel ?? t.noChannel],
    [t.nativeUpdater, inHost ? (updateFound ? t.updateFound : t.upToDate) : t.webMode],
  ];
  return (
    <div className="card">
      <h2 className="updates-card-title">{t.current}</h2>
      <dl className="updates-facts">
        {facts.map(([label, value]) => (
          <div key={label}>
            <dt>{label}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}
