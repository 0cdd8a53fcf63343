import { useState } from 'react';
import { useNavigate } from 'react-router';
import { notify } from '../../components/notices';
import { wizardTexts as t } from '../../i18n/wizard';
import { useSettingsStore } from '../../stores/settingsStore';
import { LEGAL_VERSION, minimumFor, WIZARD_STEPS } from './steps';

// Store writes are not reported here: the next page reads what reached the store.
const quietly = (write: Promise<void>) => write.catch(() => undefined);

// The wizard's choices so far, and its two ways on: "Continuer" stores the step's choice, "Ignorer"
// ends once the terms are accepted.
export function useWizardFlow() {
  const navigate = useNavigate();
  const [initial] = useState(() => useSettingsStore.getState().settings);
  const [stepIndex, setStepIndex] = useState(0);
  const [language, setLanguage] = useState<string>(initial.general.language || 'fr');
  const [ram, setRam] = useState<number>(initial.java.maxMemoryMb || 6144);
  const [terms, setTerms] = useState(false);
  const [age, setAge] = useState(false);
  const [finishing, setFinishing] = useState(false);
  const step = WIZARD_STEPS[stepIndex]!;
  const last = stepIndex === WIZARD_STEPS.length - 1;

  const finish = async () => {
    setFinishing(true);
    await quietly(useSettingsStore.getState().markSetupCompleted());
    void navigate('/home', { replace: true });
  };

  const next = async (javaPath: string | null) => {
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
        await quietly(store.patchJava({ maxMemoryMb: ram, minMemoryMb: minimumFor(ram) }));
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

  return {
    stepIndex,
    step,
    last,
    language,
    setLanguage,
    ram,
    setRam,
    terms,
    setTerms,
    age,
    setAge,
    finishing,
    next,
    skip,
  };
}
