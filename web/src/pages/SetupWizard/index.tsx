import { BrandCrest } from '../../components/Brand';
import { wizardTexts as t } from '../../i18n/wizard';
import { LanguageStep, RamStep } from './ChoiceSteps';
import { JavaStep } from './JavaStep';
import { PrivacyStep } from './PrivacyStep';
import { WIZARD_STEPS } from './steps';
import { useWizardFlow } from './useWizardFlow';
import { useWizardJava } from './useWizardJava';
import { WizardButtons } from './WizardButtons';
import './wizard.css';

export default function SetupWizard() {
  const flow = useWizardFlow();
  const { step, stepIndex } = flow;
  const { java, install } = useWizardJava(step.key === 'java');
  const privacy = step.key === 'privacy';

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
        {privacy && <PrivacyStep terms={flow.terms} age={flow.age} onTerms={flow.setTerms} onAge={flow.setAge} />}
        {step.key === 'language' && <LanguageStep value={flow.language} onChoose={flow.setLanguage} />}
        {step.key === 'java' && <JavaStep java={java} onInstall={() => void install()} />}
        {step.key === 'ram' && <RamStep value={flow.ram} onChoose={flow.setRam} />}
        <WizardButtons
          last={flow.last}
          skipLocked={privacy}
          skipDisabled={flow.finishing || privacy}
          continueDisabled={
            flow.finishing ||
            (privacy && !(flow.terms && flow.age)) ||
            (step.key === 'java' && java.state === 'installing')
          }
          onSkip={() => void flow.skip()}
          onContinue={() => void flow.next(java.path)}
        />
      </div>
      <p className="wizard-footer">{t.footer}</p>
    </section>
  );
}
