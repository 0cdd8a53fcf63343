// The page's French texts, written exactly as the launcher shows them (’ and ' are different letters).

export const brandTexts = {
  alt: 'Orvex Ulmar',
  title: 'ORVEX ULMAR',
  name: 'Orvex Ulmar',
  launcher: 'LAUNCHER',
  product: 'Orvex Ulmar Launcher',
} as const;

export const commonTexts = {
  loading: 'Chargement',
  close: 'Fermer',
} as const;

export const authTexts = {
  webCryptoMissing: 'Web Crypto indisponible : impossible de générer un flowId sécurisé.',
  customRefresh: 'Impossible de rafraîchir la session Orvex. Reconnectez-vous.',
  expired: 'La connexion Microsoft a expiré (5 minutes). Vérifiez que le navigateur s’est ouvert et réessayez.',
  oauthError: 'Erreur OAuth Microsoft.',
  signInFailed: 'Connexion Microsoft impossible.',
  browserOpenedAdd: 'Navigateur ouvert. Choisissez le compte Microsoft à ajouter puis revenez.',
  browserOpened: 'Navigateur ouvert. Validez votre compte Microsoft puis revenez.',
  signedInAs: (name: string) => `Connecté en tant que ${name}.`,
  switchFailed: 'Basculement du compte échoué.',
  removeFailed: 'Suppression du compte échouée.',
  statusPending: 'Statut serveur en attente',
  statusOnline: (ping: string) => `Serveur en ligne · ${ping} ms`,
  statusOffline: 'Serveur injoignable',
  playersLine: (online: string, max: string) =>
    `${online} / ${max} joueurs en ligne · connectez-vous pour rejoindre l'aventure.`,
  noStatusLine: 'Préparez votre aventure Orvex Ulmar. Connectez-vous pour accéder au serveur.',
  savedAccounts: 'Comptes enregistrés',
  microsoft: 'Microsoft',
  orvex: 'Orvex',
  accountSeparator: ' · ',
  removeAccount: 'Supprimer ce compte',
  removeMark: '✕',
  eyebrow: 'Orvex Ulmar Pack',
  headline: 'Connectez-vous pour rejoindre le serveur.',
  offlineNotice: 'Le mode hors-ligne est désactivé. Orvex Ulmar nécessite une connexion Microsoft valide.',
  cancel: 'Annuler la connexion Microsoft',
  addMicrosoft: 'Ajouter un compte Microsoft',
  signInMicrosoft: 'Se connecter avec Microsoft',
  signInTooltip: 'Connexion via votre compte Microsoft (Premium).',
  clearLocal: 'Effacer la session locale',
  footer: 'ORVEX ULMAR · NON AFFILIÉ À MOJANG/MICROSOFT',
  // After each legal link's label: the document opens in the browser.
  legalArrow: ' ↗',
  legal: {
    cgu: "Conditions d'utilisation",
    confidentialite: 'Politique de confidentialité',
    mentionsLegales: 'Mentions légales',
  },
} as const;

export const shellTexts = {
  initFailed: 'Impossible d’initialiser le launcher.',
  settingsReset: 'Vos paramètres étaient illisibles et ont été réinitialisés.',
  preparing: 'Préparation du launcher…',
  loadingConfig: 'Chargement de la configuration locale…',
  splashStart: 'Initialisation du launcher…',
  splashReady: 'Prêt.',
  percentSign: '%',
  titlePrefix: 'Orvex Ulmar · ',
  minimize: 'Réduire',
  maximize: 'Agrandir / Restaurer',
  close: 'Fermer',
  guest: 'Invité',
  noAccount: 'Aucun compte',
  microsoftRole: 'Microsoft · Premium',
  customRole: 'Orvex · Membre',
  noSavedAccount: 'Aucun compte enregistré.',
  active: ' · Actif',
  addAccount: '＋ Ajouter un compte',
  signOut: 'Se déconnecter',
  signOutFailed: 'Déconnexion échouée.',
  accountMenu: 'Compte',
  menuOpenMark: '▴',
  menuClosedMark: '▾',
  updateRequired: 'Mise à jour obligatoire',
  updateAvailable: 'Mise à jour disponible',
  updateVersion: (version: string) => `Orvex Ulmar Launcher v${version}`,
  updateRequiredSuffix: ' · requise pour continuer',
  install: 'Installer & relancer',
  installing: 'Installation…',
  updateFailed: (message: string) => `Mise à jour impossible: ${message}`,
  criticalLead: 'Mise à jour obligatoire pour continuer à jouer.',
  criticalBody:
    "Une mise à jour de sécurité critique du launcher est requise. Le jeu ne peut pas être lancé tant qu'elle n'est pas installée. Clique sur « Installer » : le launcher se mettra à jour puis redémarrera automatiquement.",
  installVersion: (version: string) => `Installer la v${version} & relancer`,
  placeholder: 'Cette page arrive bientôt.',
  navigation: 'Navigation',
  pageFailed: 'Une erreur inattendue est survenue sur cette page.',
  reloadPage: 'Recharger la page',
} as const;

export const shellLogs = {
  checkFailed: 'check_for_update failed:',
  showFallbackFailed: 'window show fallback failed',
  pageRenderFailed: 'page render failed:',
  newModpack: (latest: string, current: string) =>
    `[ModpackUpdate] Nouvelle version disponible: ${latest} (actuelle: ${current})`,
} as const;

export const modpackTexts = {
  pathChanged: "Le dossier d'installation a changé pendant sa résolution",
} as const;

export const profileTexts = {
  defaultName: 'Profil principal',
  newName: 'Nouveau profil',
  copySuffix: ' (copie)',
} as const;

export const navTexts = {
  home: 'Accueil',
  modpack: 'Modpack',
  server: 'Serveur',
  news: 'Patch Notes',
  profiles: 'Instances',
  updates: 'Mises à jour',
  settings: 'Paramètres',
  admin: 'Admin',
  sections: { royaume: 'Royaume', java: 'Java', staff: 'Staff' },
} as const;

// Searched in this order: the first key the path starts with wins.
export const pageTitleTexts: readonly (readonly [string, string])[] = [
  ['/home', 'Accueil'],
  ['/modpack', 'Bibliothèque · Orvex Ulmar Pack'],
  ['/server', 'Citadelle · Serveur'],
  ['/profiles', 'Garnison · Instances Java'],
  ['/news', 'Patch Notes'],
  ['/updates', 'Mises à jour'],
  ['/settings', 'Cabinet · Paramètres'],
  ['/admin', 'Console staff · Readiness'],
  ['/login', 'Connexion'],
];
