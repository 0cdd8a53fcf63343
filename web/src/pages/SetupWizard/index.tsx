import { useEffect, useRef, useState } from 'react';
import { useNavigate } from 'react-router';
import { errorText } from '../../lib/errorText';
import { LEGAL_LINKS } from '../../auth/legal';
import { BrandCrest } from '../../components/Brand';
import { IconDownload, IconPlay } from '../../components/icons';
import { notify } from '../../components/notices';
import { contactEmail } from '../../config/hosts';
import { wizardTexts as t } from '../../i18n/wizard';
import { appPaths } from '../../modpack/native';
import { isDesktopHost, javaService, openExternal, pickJavaRuntime } from '../../native';
import { useSettingsStore } from '../../stores/settingsStore';
import './wizard.css';

export const LEGAL_VERSION = '1.0';

export const WIZARD_STEPS = [
  { key: 'privacy', title: t.steps.privacy },
  { key: 'language', title: t.steps.language },
  { key: 'java', title: t.steps.java },
  { key: 'ram', title: t.steps.ram },
] as const;

export const WIZARD_RAM_CHOICES = [
  { value: 4096, label: '4 Go', marked: false },
  { value: 6144, label: '6 Go', marked: true },
  { value: 8192, label: '8 Go', marked: false },
  { value: 12288, label: '12 Go', marked: false },
] as const;

type JavaState = 'detecting' | 'found' | 'failed' | 'installing' | 'installed';

// Store writes are not reported here: the next page reads what reached the store.
const quietly = (write: Promise<void>) => write.catch(() => undefined);

export default function SetupWizard() {
  const navigate = useNavigate();
  const initial = useSettingsStore.getState().settings;
  const [stepIndex, setStepIndex] = useState(0);
  const [language, setLanguage] = useState<string>(initial.general.language || 'fr');
  const [javaPath, setJavaPath] = useState<string | null>(null);
  const [javaVersion, setJavaVersion] = useState<string | null>(null);
  const [javaState, setJavaState] = useState<JavaState>('detecting');
  const [ram, setRam] = useState<number>(initial.java.maxMemoryMb || 6144);
  const [terms, setTerms] = useState(false);
  const [age, setAge] = useState(false);
  const [finishing, setFinishing] = useState(false);
  const autoInstallStarted = useRef(false);
  const live = useRef(true);
  const step = WIZARD_STEPS[stepIndex]!;
  const last = stepIndex === WIZARD_STEPS.length - 1;

  useEffect(() => {
    live.current = true;
    void javaService.detectRuntimes('').then(
      (result) => {
        if (!live.current) return;
        const runtime = pickJavaRuntime(result.runtimes, null);
        if (runtime) {
          setJavaPath(runtime.path);
          setJavaVersion(runtime.version);
          setJavaState('found');
        } else {
          setJavaState('failed');
        }
      },
      () => live.current && setJavaState('failed'),
    );
    return () => {
      live.current = false;
    };
  }, []);

  const installJava = async () => {
    setJavaState('installing');
    try {
      const paths = await appPaths();
      const result = await javaService.installJavaRuntime(`${paths.javaDir}/21`);
      if (!live.current) return;
      setJavaPath(result.javaExecutable);
      setJavaVersion(`${result.version} (${result.provider})`);
      setJavaState('installed');
      notify.success(t.installDone);
    } catch (failure) {
      if (!live.current) return;
      setJavaState('failed');
      notify.error(t.installFailed(errorText(failure, t.unknownError)));
    }
  };

  // Once, by itself, inside the launcher: later attempts are the player's.
  useEffect(() => {
    if (step.key !== 'java' || javaState !== 'failed' || autoInstallStarted.current || !isDesktopHost()) return;
    autoInstallStarted.current = true;
    void installJava();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [step.key, javaState]);

  const finish = async () => {
    setFinishing(true);
    await quietly(useSettingsStore.getState().markSetupCompleted());
    navigate('/home', { replace: true });
  };

  const next = async () => {
    const store = useSettingsStore.getState();
    switch (step.key) {
      case 'privacy':
        await quietly(store.markLegalAccepted(LEGAL_VERSION));
        break;
      case 'language':
        await quietly(store.patchGeneral({ language }));
        break;
      case 'java':
        if (javaPath) await quietly(store.patchJava({ path: javaPath }));
        break;
      case 'ram':
        await quietly(store.patchJava({ maxMemoryMb: ram, minMemoryMb: Math.min(ram, 4096) }));
        break;
    }
    if (last) await finish();
    else setStepIndex((i) => i + 1);
  };

  const skip = async () => {
    if (!terms || !age) {
      notify.error(t.mustAccept);
      setStepIndex(0);
      return;
    }
    setFinishing(true);
    await quietly(useSettingsStore.getState().markLegalAccepted(LEGAL_VERSION));
    await finish();
  };

  const continueDisabled =
    finishing || (step.key === 'privacy' && !(terms && age)) || (step.key === 'java' && javaState === 'installing');
  const skipDisabled = finishing || step.key === 'privacy';

  return (
    <section className="page wizard" data-page="wizard">
      <div className="drag-strip" data-drag-region="" />
      <div className="wizard-head">
        <BrandCrest size={72} />
        <h1 className="wizard-title">{t.title}</h1>
        <p className="wizard-muted">{t.lead}</p>
      </div>
      <div className="wizard-progress" role="list" aria-label={t.progress}>
        {WIZARD_STEPS.map((s, i) => (
          <span
            key={s.key}
            role="listitem"
            aria-label={s.title}
            aria-current={i === stepIndex ? 'step' : undefined}
            className={`wizard-bar${i === stepIndex ? ' current' : ''}${i <= stepIndex ? ' done' : ''}`}
          />
        ))}
      </div>

      <div className="card wizard-card">
        <p className="wizard-step">{t.step(stepIndex + 1, WIZARD_STEPS.length)}</p>
        <h2 className="wizard-step-title">{step.title}</h2>

        {step.key === 'privacy' && (
          <div className="wizard-content">
            <p>
              <strong>{t.privacyHeading}</strong>
              {t.privacyHeadingTail}
            </p>
            <ul className="wizard-points">
              <li>{t.privacyPoint1}</li>
              <li>
                {t.privacyPoint2[0]}
                <strong>{t.privacyPoint2[1]}</strong>
                {t.privacyPoint2[2]}
              </li>
              <li>
                <strong>{t.privacyPoint3[0]}</strong>
                {t.privacyPoint3[1]}
              </li>
              <li>
                {t.privacyPoint4[0]}
                <strong>{t.privacyPoint4[1]}</strong>
                {t.privacyPoint4[2]}
              </li>
            </ul>
            <div className="wizard-links">
              {LEGAL_LINKS.map((link) => (
                <button key={link.key} type="button" className="ou-btn ou-btn-sm" onClick={() => openExternal(link.url)}>
                  {link.label}
                  {t.legalArrow}
                </button>
              ))}
            </div>
            <label className={`wizard-box${terms ? ' checked' : ''}`}>
              <input type="checkbox" checked={terms} onChange={(e) => setTerms(e.target.checked)} />
              <span>
                {t.acceptTerms[0]}
                <strong>{t.acceptTerms[1]}</strong>
                {t.acceptTerms[2]}
                {t.acceptTerms[3]}
                <strong>{t.acceptTerms[4]}</strong>
                {t.acceptTerms[5]}
                <strong>{contactEmail}</strong>
                {t.acceptTerms[6]}
              </span>
            </label>
            <label className={`wizard-box${age ? ' checked' : ''}`}>
              <input type="checkbox" checked={age} onChange={(e) => setAge(e.target.checked)} />
              <span>
                {t.confirmAge[0]}
                <strong>{t.confirmAge[1]}</strong>
                {t.confirmAge[2]}
                <strong>{t.confirmAge[3]}</strong>
                {t.confirmAge[4]}
              </span>
            </label>
            {!(terms && age) && <p className="wizard-hint">{t.mustAccept}</p>}
          </div>
        )}

        {step.key === 'language' && (
          <div className="wizard-content">
            <p>{t.languageText}</p>
            <div className="wizard-choices">
              {t.languages.map((l) => (
                <button
                  key={l.value}
                  type="button"
                  className={`ou-btn wizard-choice${language === l.value ? ' active' : ''}`}
                  aria-pressed={language === l.value}
                  onClick={() => setLanguage(l.value)}
                >
                  {l.label}
                </button>
              ))}
            </div>
          </div>
        )}

        {step.key === 'java' && (
          <div className="wizard-content">
            <p>{t.javaText}</p>
            {javaState === 'detecting' && <p className="wizard-muted">{t.detecting}</p>}
            {javaState === 'found' && javaPath && (
              <p className="wizard-ok">
                {t.detected}
                <code className="wizard-path">{javaPath}</code>
              </p>
            )}
            {javaState === 'installed' && (
              <p className="wizard-ok">
                {t.installed}
                <code className="wizard-path">{javaVersion}</code>
              </p>
            )}
            {javaState === 'installing' && (
              <p className="wizard-muted" role="status">
                {t.installing}
                <span className="wizard-path">{t.installingFrom}</span>
              </p>
            )}
            {(javaState === 'failed' || (javaState === 'found' && !javaPath)) && (
              <div>
                <p>{t.notFound}</p>
                <button type="button" className="ou-btn" onClick={() => void installJava()}>
                  <IconDownload />
                  {t.install}
                </button>
                <p className="wizard-muted">{t.later}</p>
              </div>
            )}
          </div>
        )}

        {step.key === 'ram' && (
          <div className="wizard-content">
            <p>{t.ramText}</p>
            <div className="wizard-ram">
              {WIZARD_RAM_CHOICES.map((choice) => (
                <button
                  key={choice.value}
                  type="button"
                  className={`ou-btn wizard-choice${ram === choice.value ? ' active' : ''}`}
                  aria-pressed={ram === choice.value}
                  onClick={() => setRam(choice.value)}
                >
                  {choice.label}
                  {choice.marked && <span className="wizard-mark">{t.recommended}</span>}
                </button>
              ))}
            </div>
            <p className="wizard-muted">{t.ramLine(Math.min(ram, 4096), ram)}</p>
          </div>
        )}

        <div className="wizard-buttons">
          <button
            type="button"
            className="ou-btn ou-btn-ghost"
            disabled={skipDisabled}
            title={step.key === 'privacy' ? t.skipLocked : undefined}
            onClick={() => void skip()}
          >
            {t.skip}
          </button>
          <button type="button" className="ou-btn ou-btn-primary" disabled={continueDisabled} onClick={() => void next()}>
            {last ? (
              <>
                <IconPlay />
                {t.finish}
              </>
            ) : (
              t.continue
            )}
          </button>
        </div>
      </div>
      <p className="wizard-footer">{t.footer}</p>
    </section>
  );
}
