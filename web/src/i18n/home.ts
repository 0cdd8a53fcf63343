// Texts of the home page (’ and ' are different letters).

export const homeTexts = {
  welcome: 'Bienvenue, ',
  guestName: 'Voyageur',
  title: 'Prêt à se connecter.',
  subtitleLoading: 'Chargement du manifest modpack…',
  subtitleManifest: (name: string, javaMajor: number, memoryMb: number, count: number, size: string) =>
    `${name} · Java ${javaMajor} · ${memoryMb} Mo alloués · ${count} fichiers (${size}).`,
  subtitleNoManifest: 'Manifest non chargé. Vérifiez votre connexion et réessayez.',
  serverOnlineSuffix: 'Serveur en ligne.',
  serverCheckSuffix: 'Vérifiez le serveur avant de lancer.',
  loadFailed: 'Impossible de charger l’accueil.',
  offlineNotice: 'Mode hors-ligne actif — manifest local vérifié',

  sanctionActive:
    'Une sanction est active sur ce compte. Tu peux toujours lancer le jeu — les règles du serveur s’appliquent en jeu.',
  sanctionShowFile: 'Voir mon dossier',
  sanctionLoading: 'Chargement…',
  sanctionFileFailed: 'Impossible de charger ton dossier. Reconnecte-toi à Microsoft puis réessaie.',
  sanctionReason: 'Motif : ',
  sanctionEnds: 'Fin prévue : ',
  sanctionPermanent: 'Durée : permanente',
  sanctionWarnings: 'Avertissements : ',
  sanctionContest: 'Pour contester, contacte le staff sur Discord avec ton pseudo.',

  modpackUpdate: (latest: string, current: string) =>
    `⬆ Nouvelle version du modpack disponible : ${latest} (actuelle : ${current}). Cliquez ici pour synchroniser.`,

  tagOnline: 'Serveur en ligne',
  tagOffline: 'Serveur injoignable',
  heroFallbackName: 'Orvex Ulmar',
  heroLine: (count: number, size: string, delta: boolean) =>
    `${count} fichier${count > 1 ? 's' : ''} · ${size} · Delta updates ${delta ? 'activés' : 'désactivés'}.`,
  heroLatency: (ping: string) => ` Latence: ${ping} ms`,

  launch: 'Lancer le Jeu',
  verify: 'Vérifier les fichiers',
  verifying: 'Vérification…',
  repair: 'Réparer le jeu',
  repairing: 'Réparation…',
  manage: 'Gérer le modpack',
  tooltipCritical: "Mise à jour obligatoire pour continuer à jouer — installez-la d'abord.",
  tooltipNoAccount: 'Connectez-vous d’abord avec Microsoft.',
  tooltipLoading: 'Chargement du manifest en cours…',
  tooltipReady: 'Lancer le jeu.',
  tooltipNoManifest: 'Manifest non chargé. Cliquez sur Vérifier ou attendez quelques secondes.',

  tilePlayers: 'Joueurs en ligne',
  tileLatency: 'Latence',
  tileCpu: 'CPU',
  tileMinecraft: 'Version Minecraft',
  online: 'En ligne',
  offline: 'Hors ligne',
  ms: ' ms',
  cores: ' coeurs',
  mods: (n: number) => `${n} mods`,
  none: '—',

  patchNotes: 'Patch Notes',
  articles: (n: number) => `${n} ARTICLE${n > 1 ? 'S' : ''}`,
  noNews: 'Aucun patch note publié pour le moment.',

  modpackStatus: 'Statut Modpack',
  syncable: 'Synchronisable',
  sourcesMissing: 'Sources manquantes',
  statusLoading: 'Chargement…',
  files: (n: number) => `${n} fichiers`,
  totalSize: 'Taille totale',
  systemRam: 'RAM Système',
  ram: (available: string, total: string) => `${available} GB / ${total} GB`,

  release: (version: string, date: string) => `Launcher v${version} publié le ${date}`,
  installed: (version: string) => ` · installé v${version}`,
  criticalRelease: 'Mise à jour de sécurité critique — installe-la maintenant.',
  updateTo: (version: string) => `Mettre à jour vers v${version}`,
  installing: 'Installation…',
  updateFailed: 'Échec de la mise à jour.',

  check: ' Vérifier',
  sync: 'Synchroniser',
  support: 'Support & Diagnostic',

  noManifest: 'Manifest non chargé.',
  verified: 'Installation vérifiée — modpack OK.',
  verifyCounts: (missing: number, corrupted: number) => `${missing} manquant(s) · ${corrupted} corrompu(s)`,
  verifyFailed: 'Vérification impossible.',
  gameRunningRepair:
    'Minecraft est encore en cours d’exécution. Fermez complètement le jeu avant de réparer le modpack.',
  repaired: (n: number) => `Réparation terminée · ${n} fichier(s) récupéré(s).`,
  repairFailed: 'Réparation impossible.',
  gameRunningSync:
    'Minecraft est encore en cours d’exécution. Fermez complètement le jeu avant de modifier le modpack.',
  synced: (downloaded: number, skipped: number) => `Sync terminé · ${downloaded} téléchargés, ${skipped} ignorés.`,
  actionFailed: 'Action impossible',
} as const;
