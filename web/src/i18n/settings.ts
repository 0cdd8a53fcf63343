// Texts of the settings page, and the memory texts that the profiles page shares.
export const memoryTexts = {
  critical: (chosen: number, min: number) =>
    `${chosen} GB est insuffisant. Minecraft risque de ne pas démarrer. Minimum recommandé : ${min} GB.`,
  low: (chosen: number, rec: number) =>
    `${chosen} GB peut être juste pour un modpack de cette taille. Recommandé : ${rec} GB pour de bonnes performances.`,
  high: (rec: number) =>
    `Allouer plus de ${rec} GB offre peu de gains et peut ralentir votre système (garbage collection Java plus long).`,
  prefix: { critical: '⚠️ ', low: 'ℹ️ ', high: '💡 ' },
  invalid: 'Valeur invalide (1–64 GB).',
  typed: (x: number) => `RAM réglée à ${x} GB`,
  gb: ' GB',
  recommendation: (rec: number, max: number) => ` (recommandé ${rec} GB / max ${max} GB)`,
  xmsXmx: (min: number, max: number) => `-Xms${min}G -Xmx${max}G`,
  sliderLabel: 'Mémoire maximale',
  fieldLabel: 'Mémoire en GB',
  valueText: (gb: number) => `${gb} GB`,
  presetLabel: (gb: number) => `${gb} GB`,
} as const;

export const settingsTexts = {
  eyebrow: 'Paramètres',
  title: 'Paramètres',
  subtitle: 'Configuration du launcher Orvex Ulmar.',
  system: (os: string, version: string, cores: number, gb: string) =>
    `Système détecté : ${os} ${version} · ${cores} cœurs · ${gb} GB RAM.`,
  systemPending: 'Détection système en cours…',
  launcher: 'Launcher',
  autoSync: 'Synchroniser avant le lancement',
  autoSyncDesc: 'Lancer automatiquement une vérification + delta avant chaque lancement.',
  delta: 'Delta updates',
  deltaDesc: 'Ne re-télécharger que les fichiers modifiés ou manquants. Désactivez pour forcer un re-download complet.',
  privacy: 'Confidentialité',
  telemetry: 'Partager les rapports de crash',
  telemetryDesc:
    'Envoie anonymement les erreurs techniques pour aider à corriger les bugs. Aucune donnée perso, désactivé par défaut, modifiable à tout moment.',
  discord: 'Afficher l’activité sur Discord',
  discordDesc: 'Affiche uniquement un état générique du launcher ou du jeu, sans pseudo ni donnée personnelle.',
  javaFolders: 'Java & dossiers',
  language: 'Langue',
  languages: [
    { value: 'fr', label: 'Français' },
    { value: 'en', label: 'English' },
  ],
  installRoot: 'Dossier d’installation modpack',
  installRootPlaceholder: '(dossier appdata par défaut)',
  chooseFolder: 'Choisir un dossier',
  downloads: 'Téléchargements parallèles ·',
  defaultJava: 'Java par défaut',
  javaConfigured: 'Java configuré',
  javaPathSeparator: ' · ',
  runtimesDetected: (count: number) => `${count} runtime(s) détecté(s)`,
  javaPlaceholder:
    '/usr/lib/jvm/java-21-openjdk-amd64/bin/java ou C:\\Program Files\\Eclipse Adoptium\\jdk-21\\bin\\javaw.exe',
  chooseDetected: 'Choisir un Java détecté…',
  recommended: '⭐ Recommandé',
  autoPicked: (version: string) => `Java ${version} sélectionné automatiquement.`,
  ram: 'RAM par défaut · ',
  ramPreset: (g: number) => `RAM par défaut réglée à ${g} GB`,
  autoLine: (gb: string) => `-Xmx${gb}G (auto)`,
  autoPending: '4–8',
  systemLine: (gb: string, min: number, max: number) => `RAM système : ${gb} GB · ${min}–${max} GB allouable`,
  minSlider: (gb: number) => `Mémoire minimale par défaut (Xms) · ${gb} GB`,
  jvmArgs: 'Arguments JVM globaux (un par ligne)',
  testJava: 'Tester Java',
  testFound: (count: number, path: string, version: string) =>
    `${count} runtime(s) Java 21 détecté(s) · retenu : ${path} (${version})`,
  testNone: (count: number) =>
    `${count} runtime(s) détecté(s), aucun Java 21 exact — il sera installé automatiquement au prochain lancement.`,
  testFailed: 'Test Java impossible.',
  reset: 'Réinitialiser',
  resetConfirm: 'Réinitialiser tous les paramètres ?',
  resetDone: 'Paramètres réinitialisés.',
  legal: 'Légal & confidentialité',
  legalText:
    'Documents officiels du projet Orvex Ulmar (ouverts dans votre navigateur). Pour exercer vos droits RGPD (accès, rectification, effacement, opposition) : ',
  legalEnd: '.',
  accepted: (version: string) => `Conditions acceptées (version ${version}) · âge déclaré ≥ 15 ans ou accord parental.`,
  acceptedUnknown: 'Conditions acceptées lors de l’utilisation du launcher.',
} as const;
