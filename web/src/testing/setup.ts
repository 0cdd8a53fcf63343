// jsdom lacks a few browser facilities the page's libraries reach for.
import { configure } from '@testing-library/dom';
import { initTranslations } from '../i18n/catalogue';
import { STATE_WAIT_MS } from './waitForState';

configure({ asyncUtilTimeout: STATE_WAIT_MS });

if (typeof window !== 'undefined' && typeof window.matchMedia !== 'function') {
  window.matchMedia = (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addListener: () => undefined,
      removeListener: () => undefined,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      dispatchEvent: () => false,
    }) as MediaQueryList;
}

// As the page's start does before anything renders.
if (typeof window !== 'undefined') initTranslations();
