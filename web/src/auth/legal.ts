import { legalSiteUrl } from '../config/hosts';
import { authTexts } from '../i18n/fr';

export interface LegalLink {
  key: 'cgu' | 'confidentialite' | 'mentionsLegales';
  label: string;
  path: string;
  url: string;
}

const link = (key: LegalLink['key'], path: string): LegalLink => ({
  key,
  label: authTexts.legal[key],
  path,
  url: `${legalSiteUrl}${path}`,
});

export const LEGAL_LINKS: readonly LegalLink[] = [
  link('cgu', '/cgu'),
  link('confidentialite', '/politique-de-confidentialite'),
  link('mentionsLegales', '/mentions-legales'),
];
