import { IconDownload } from '../../components/icons';
import { wizardTexts as t } from '../../i18n/wizard';
import type { WizardJava } from './useWizardJava';

export function JavaStep({ java, onInstall }: { java: WizardJava; onInstall: () => void }) {
  const { state, path, version } = java;
  return (
    <div className="wizard-content">
      <p>{t.javaText}</p>
      {state === 'detecting' && <p className="wizard-muted">{t.detecting}</p>}
      {state === 'found' && path && (
        <p className="wizard-ok">
          {t.detected}
          <code className="wizard-path">{path}</code>
        </p>
      )}
      {state === 'installed' && (
        <p className="wizard-ok">
          {t.installed}
          <code className="wizard-path">{version}</code>
        </p>
      )}
      {state === 'installing' && (
        <p className="wizard-muted" role="status">
          {t.installing}
          <span className="wizard-path">{t.installingFrom}</span>
        </p>
      )}
      {(state === 'failed' || (state === 'found' && !path)) && (
        <div>
          <p>{t.notFound}</p>
          <button type="button" className="ou-btn" onClick={onInstall}>
            <IconDownload />
            {t.install}
          </button>
          <p className="wizard-muted">{t.later}</p>
        </div>
      )}
    </div>
  );
}
