// Texts of the news page.
export const newsTexts = {
  eyebrow: 'Royaume',
  title: 'Patch Notes',
  subtitle: 'Les dernières annonces, nouveautés et corrections de Orvex Ulmar.',
  refresh: 'Rafraîchir',
  loading: 'Chargement…',
  loadFailed: 'Impossible de charger les patch notes.',
  unavailable: 'Patch notes indisponibles.',
  list: 'Articles',
  pinnedCount: (n: number) => `${n} ÉPINGLÉ(S)`,
  pinned: ' · ÉPINGLÉ',
  separator: ' · ',
  ellipsis: '…',
  empty: 'Aucun patch note publié pour l’instant.',
  pick: 'Sélectionnez un patch note pour le lire.',
  priority: 'Priorité ',
} as const;
