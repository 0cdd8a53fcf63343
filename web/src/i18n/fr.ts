// French texts of the page (the default language).
export const fr = {
  appTitle: 'Orvex Ulmar',
  appSubtitle: 'Launcher',
  brandAlt: 'Orvex Ulmar',
} as const;
