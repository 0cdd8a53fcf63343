// Texts of the launch flow, its errors and its two modals (’ and ' are different letters).

export const launchStepTexts = [
  'Vérification du compte…',
  'Détection du runtime Java…',
  'Installation automatique de Java…',
  'Synchronisation du modpack…',
  'Vérification de l’intégrité…',
  'Préparation des arguments JVM…',
  'Autorisation launcher…',
  'Lancement de Minecraft…',
] as const;

export interface LauncherErrorTexts {
  title: string;
  message: string;
  action: string;
}

const syncAdvice = 'Synchronisez le modpack depuis l’onglet Modpack.';

// Signing in and finding Java; the Java vendor's download site is a build setting.
function accountErrorTexts(javaDownloadSite: string) {
  return {
    NOT_LOGGED_IN: {
      title: 'Aucun compte connecté',
      message: 'Vous devez être connecté pour lancer le jeu.',
      action: 'Rendez-vous dans l’onglet Connexion pour vous identifier avec Microsoft.',
    },
    SESSION_EXPIRED: {
      title: 'Session Microsoft expirée',
      message: 'Votre connexion Microsoft a expiré.',
      action: 'Reconnectez-vous depuis l’écran de connexion.',
    },
    OAUTH_NOT_CONFIGURED: {
      title: 'Connexion Microsoft indisponible',
      message: 'Le serveur Orvex Ulmar n’a pas encore configuré l’authentification Microsoft.',
      action: 'Le mode hors-ligne est désactivé sur Orvex Ulmar. Réessayez plus tard ou contactez le staff.',
    },
    OAUTH_TIMEOUT: {
      title: 'Connexion Microsoft trop longue',
      message: 'Le navigateur n’a pas répondu dans les 5 minutes.',
      action: 'Vérifiez que le navigateur s’est bien ouvert. Réessayez.',
    },
    JAVA_NOT_FOUND: {
      title: 'Java introuvable',
      message: 'Aucun runtime Java 21 compatible NeoForge n’a été détecté sur votre machine.',
      action: `Installez Java 21 (recommandé) depuis ${javaDownloadSite} ou via votre gestionnaire de paquets. Puis indiquez le chemin dans Paramètres → Java.`,
    },
    JAVA_PATH_INVALID: (path: string) => ({
      title: 'Java introuvable à cet emplacement',
      message: `Le chemin configuré ne contient pas d’exécutable Java valide : ${path}`,
      action: 'Vérifiez le chemin dans Paramètres → Java, ou utilisez la détection automatique.',
    }),
  } as const;
}

// The manifest and the install's files.
const installErrorTexts = {
  MANIFEST_NOT_LOADED: {
    title: 'Manifest du modpack non chargé',
    message: 'Le launcher n’a pas pu récupérer la liste des fichiers du modpack.',
    action:
      'Vérifiez votre connexion internet. Si le problème persiste, le serveur de fichiers est peut-être en maintenance.',
  },
  MANIFEST_INVALID: {
    title: 'Manifest du modpack corrompu',
    message: 'La signature du modpack est invalide. Les fichiers ont peut-être été altérés.',
    action: 'Contactez le staff Orvex Ulmar. Ne lancez pas le jeu.',
  },
  INSTALL_DIR_NOT_FOUND: (path: string) => ({
    title: 'Dossier d’installation introuvable',
    message: `Le dossier du modpack n’existe pas : ${path}`,
    action: 'Cliquez sur Synchroniser dans l’onglet Modpack pour télécharger les fichiers.',
  }),
  INSTALL_INCOMPLETE: (missing: number, corrupted: number) => {
    const parts: string[] = [];
    if (missing > 0) parts.push(`${missing} fichier(s) manquant(s)`);
    if (corrupted > 0) parts.push(`${corrupted} corrompu(s)`);
    return {
      title: 'Modpack incomplet',
      message: `L’installation n’est pas prête : ${parts.join(' et ')}.`,
      action: 'Cliquez sur Réparer dans l’onglet Modpack pour re-télécharger les fichiers endommagés ou manquants.',
    };
  },
  VERSION_JSON_NOT_FOUND: (id: string) => ({
    title: 'Version Minecraft non installée',
    message: `Le fichier de version ${id}.json est introuvable.`,
    action:
      'Synchronisez le modpack depuis l’onglet Modpack. Le launcher téléchargera Forge et Minecraft automatiquement.',
  }),
  ASSETS_NOT_FOUND: {
    title: 'Assets Minecraft manquants',
    message: 'Les ressources du jeu (sons, textures) ne sont pas installées.',
    action: syncAdvice,
  },
  LIBRARIES_MISSING: (count: number, list: string) => ({
    title: 'Bibliothèques manquantes',
    message: `${count} bibliothèque(s) Minecraft/Forge sont absentes, dont : ${list}`,
    action: syncAdvice,
  }),
  VERSION_JAR_NOT_FOUND: (id: string) => ({
    title: 'Fichier JAR Minecraft introuvable',
    message: `${id}.jar est absent. Forge ou Minecraft n’est pas installé complètement.`,
    action: syncAdvice,
  }),
  NATIVES_NOT_EXTRACTED: (dir: string) => ({
    title: 'Natives non extraites',
    message: `Les bibliothèques natives ne sont pas présentes dans ${dir}.`,
    action: syncAdvice,
  }),
  MAIN_CLASS_MISSING: {
    title: 'Classe principale introuvable',
    message: 'Le manifest ou le fichier de version ne spécifie pas la classe Java à lancer.',
    action: 'Contactez le staff Orvex Ulmar. Le modpack est peut-être mal configuré.',
  },
} as const;

// Starting the game, the platform and the network; the maker's contact address is a build setting.
function startErrorTexts(contactEmail: string) {
  return {
    MINECRAFT_ALREADY_RUNNING: {
      title: 'Minecraft est déjà lancé',
      message: 'Une instance de Minecraft semble déjà en cours d’exécution.',
      action: 'Fermez Minecraft avant d’en lancer une nouvelle. Si le problème persiste, redémarrez votre ordinateur.',
    },
    LAUNCH_FAILED: (text: string) => ({
      title: 'Lancement de Minecraft échoué',
      message: `Java n’a pas pu démarrer : ${text}`,
      action: 'Vérifiez votre installation Java dans Paramètres. Essayez de réparer le modpack.',
    }),
    UNSUPPORTED_PLATFORM: (name: string) => ({
      title: 'Plateforme non supportée',
      message: `Le launcher Orvex Ulmar n’est pas disponible pour ${name}.`,
      action: `Utilisez un PC Windows 64-bit, un Mac (Intel ou Apple Silicon) ou un Linux 64-bit (x64). Pour toute question : ${contactEmail}.`,
    }),
    NO_PROFILE: {
      title: 'Aucun profil de lancement',
      message: 'Aucun profil n’est configuré pour cette instance.',
      action: 'Créez un profil dans l’onglet Instances.',
    },
    SERVER_UNREACHABLE: (target: string) => ({
      title: 'Serveur injoignable',
      message: `Impossible de contacter ${target}.`,
      action: 'Vérifiez votre connexion internet. Le serveur Orvex Ulmar est peut-être en maintenance.',
    }),
    NETWORK_ERROR: {
      title: 'Erreur réseau',
      message: 'Le launcher n’a pas pu communiquer avec le serveur.',
      action: 'Vérifiez votre connexion internet et réessayez.',
    },
    SYNC_FAILED: (text: string) => ({
      title: 'Synchronisation échouée',
      message: text,
      action: 'Vérifiez votre connexion. Réessayez depuis l’onglet Modpack.',
    }),
    DISK_FULL: (path: string) => ({
      title: 'Espace disque insuffisant',
      message: `Le disque contenant ${path} est plein.`,
      action: 'Libérez de l’espace disque puis réessayez.',
    }),
  } as const;
}

// The catalogue's texts; the two build-setting addresses are passed in.
export function launcherErrorTexts(javaDownloadSite: string, contactEmail: string) {
  return { ...accountErrorTexts(javaDownloadSite), ...installErrorTexts, ...startErrorTexts(contactEmail) };
}

// The flow's own errors, outside the catalogue.
export function launchFlowErrorTexts(javaDownloadSite: string) {
  return {
    offline: {
      title: 'Connexion requise',
      message: 'Le serveur Orvex Ulmar nécessite une connexion Microsoft ou un compte Orvex.',
      action: 'Connectez-vous avec Microsoft ou votre compte Orvex puis relancez le jeu.',
    },
    customExpired: {
      title: 'Session Orvex expirée',
      message: 'Votre session de connexion Orvex a expiré.',
      action: 'Reconnectez-vous avec votre compte Orvex.',
    },
    javaInstall: (message: string) => ({
      title: 'Installation de Java impossible',
      message: `Le téléchargement automatique de Java a échoué : ${message}`,
      action: `Vérifiez votre connexion internet et réessayez. Si le problème persiste, installez Java 21 manuellement depuis ${javaDownloadSite} puis indiquez le chemin dans Paramètres → Java.`,
    }),
    packUnavailable: {
      title: 'Modpack non disponible',
      message:
        "Le modpack Orvex Ulmar n'a pas encore été publié. Les fichiers de jeu (Forge, mods, configs) sont en cours de préparation.",
      action: 'Revenez plus tard. Le staff finalise le modpack pour la sortie officielle.',
    },
    diskSpace: (neededMb: number, freeMb: number) => ({
      title: 'Espace disque insuffisant',
      message: `Le modpack nécessite ~${neededMb} Mo mais seul ${freeMb} Mo sont disponibles.`,
      action: "Libérez de l'espace sur votre disque ou changez le dossier d'installation dans Paramètres.",
    }),
    authorisation: {
      title: 'Autorisation launcher refusée',
      message:
        'Impossible d’obtenir l’autorisation temporaire pour rejoindre le serveur. Vérifiez votre connexion puis réessayez.',
      action:
        'Reconnectez-vous avec Microsoft si besoin. Si le problème persiste, envoyez un rapport de diagnostic au staff Orvex.',
    },
  } as const;
}

export const launchTexts = {
  emptyFailure: '(erreur vide)',
  internalError: 'Erreur interne du launcher.',
  syncFallback: 'Erreur de synchronisation',
  verifyFallback: 'Vérification impossible',
  authorisationMarker: 'Autorisation launcher',
  criticalUpdate: 'Mise à jour obligatoire pour continuer à jouer. Installe-la d’abord.',
  launched: 'Minecraft est lancé.',
  modalTitle: 'Lancement de Minecraft',
  modalHeading: 'Préparation de la session',
  cancel: 'Annuler',
  errorTitle: 'Erreur',
  close: 'Fermer',
  retry: 'Réessayer',
} as const;

// Developer-facing log lines of the flow.
export const launchLogs = {
  retry: (attempt: number, retries: number, delay: number, message: string) =>
    `[LaunchFlow] Retry ${attempt}/${retries} after ${delay}ms: ${message}`,
  customRefreshFailed: 'Rafraîchissement automatique échoué, on continue avec le token existant.',
  javaConfiguredInvalid: (configured: string) =>
    `[LaunchFlow] Java configuré invalide ou incompatible (${configured}) — auto-réparation.`,
  javaChosen: (version: string, path: string) => `[LaunchFlow] Java ${version} retenu : ${path}`,
  javaAutoInstall: (target: string) => `[LaunchFlow] Java not found — auto-installing Java 21 to ${target}`,
  javaInstalled: (version: string, provider: string) =>
    `[LaunchFlow] Java ${version} installed successfully from ${provider}`,
  javaInstallFailed: (message: string) => `[LaunchFlow] Java auto-install failed: ${message}`,
  ramAuto: '[LaunchFlow] RAM auto active — le natif allouera clamp(RAM système/2, 4–8 Go).',
} as const;
