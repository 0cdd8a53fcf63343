// jsdom lacks a few browser facilities the page's libraries reach for.
import { configure } from '@testing-library/dom';
import { initTranslations } from '../i18n/catalogue';

// findBy… and waitFor wait for a state; their bound only stops a case that never gets there, so it
// is generous enough for a loaded machine.
configure({ asyncUtilTimeout: 10_000 });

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
