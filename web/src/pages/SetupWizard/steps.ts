import { wizardTexts as t } from '../../i18n/wizard';

export const LEGAL_VERSION = '1.0';

export const WIZARD_STEPS = [
  { key: 'privacy', title: t.steps.privacy },
  { key: 'language', title: t.steps.language },
  { key: 'java', title: t.steps.java },
  { key: 'ram', title: t.steps.ram },
] as const;

export type WizardStepKey = (typeof WIZARD_STEPS)[number]['key'];

export const WIZARD_RAM_CHOICES = [
  { value: 4096, label: '4 Go', marked: false },
  { value: 6144, label: '6 Go', marked: true },
  { value: 8192, label: '8 Go', marked: false },
  { value: 12288, label: '12 Go', marked: false },
] as const;

// The minimum that goes with a chosen maximum.
export const minimumFor = (ramMb: number) => Math.min(ramMb, 4096);
