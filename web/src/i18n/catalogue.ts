import i18next from 'i18next';
import { initReactI18next } from 'react-i18next';

// The only texts that exist in English too; everything else in the page is French.
export const translationCatalogue = {
  fr: {
    translation: {
      'sync.phase.idle': 'En attente…',
      'sync.phase.preparing': 'Préparation…',
      'sync.phase.verifying': 'Vérification des fichiers…',
      'sync.phase.downloading': 'Téléchargement…',
      'sync.phase.applying': 'Finalisation…',
      'sync.phase.completed': 'Terminé',
      'sync.phase.failed': 'Échec de la synchronisation',
      'sync.speed': '{{value}} Mo/s',
      'sync.eta.seconds': 'quelques secondes',
      'sync.eta.minutes': '~{{minutes}} min restantes',
      'sync.eta.hours': '~{{hours}} h {{minutes}} min restantes',
      'settings.performance.title': 'Performances',
      'settings.performance.jvmOptimized.label': 'Optimisations Java (recommandé)',
      'settings.performance.jvmOptimized.desc': 'Réduit les saccades (GC G1 réglé). Désactivez en cas de problème.',
      'settings.performance.ramAuto':
        'RAM auto : ~{{gb}} GB alloués au lancement (selon votre machine). Réglez la RAM ci-dessus pour fixer une valeur.',
    },
  },
  en: {
    translation: {
      'sync.phase.idle': 'Waiting…',
      'sync.phase.preparing': 'Preparing…',
      'sync.phase.verifying': 'Verifying files…',
      'sync.phase.downloading': 'Downloading…',
      'sync.phase.applying': 'Finalizing…',
      'sync.phase.completed': 'Done',
      'sync.phase.failed': 'Sync failed',
      'sync.speed': '{{value}} MB/s',
      'sync.eta.seconds': 'a few seconds left',
      'sync.eta.minutes': '~{{minutes}} min left',
      'sync.eta.hours': '~{{hours}} h {{minutes}} min left',
      'settings.performance.title': 'Performance',
      'settings.performance.jvmOptimized.label': 'Java optimizations (recommended)',
      'settings.performance.jvmOptimized.desc': 'Reduces stutters (tuned G1 GC). Turn off if you run into issues.',
      'settings.performance.ramAuto':
        'Auto RAM: ~{{gb}} GB allocated at launch (based on your machine). Adjust the RAM above to set a fixed value.',
    },
  },
} as const;

// The entry the translation library's own language detection would use.
export const LANGUAGE_STORAGE_KEY = 'i18nextLng';

export type Language = 'fr' | 'en';

// Until the stored settings are read: English only when the library's entry says so.
export function initialLanguage(): Language {
  try {
    return window.localStorage.getItem(LANGUAGE_STORAGE_KEY) === 'en' ? 'en' : 'fr';
  } catch {
    return 'fr';
  }
}

let started = false;

export function initTranslations(): typeof i18next {
  if (started) return i18next;
  started = true;
  void i18next.use(initReactI18next).init({
    resources: translationCatalogue,
    lng: initialLanguage(),
    fallbackLng: 'fr',
    interpolation: { escapeValue: false },
    initAsync: false,
  });
  return i18next;
}

export function setLanguage(code: string): void {
  const language: Language = code === 'en' ? 'en' : 'fr';
  void i18next.changeLanguage(language);
  try {
    window.localStorage.setItem(LANGUAGE_STORAGE_KEY, language);
  } catch {
    // Without local storage the choice lasts until the page reloads; the stored setting still applies.
  }
}
