// Texts of the host bridge, shown to the player unchanged.
export const nativeMessages = {
  desktopOnly: 'Cette action native nécessite l’application desktop Orvex Ulmar.',
  unknownNativeError: 'Erreur native inconnue',
  secureStorageUnavailable:
    'Le stockage sécurisé du launcher est indisponible. Redémarrez le launcher ; si le problème persiste, contactez le support.',
  secureStorageOutsideHost:
    'Le stockage sécurisé n’est pas disponible hors de l’application desktop (build de production).',
  tokenVaultUnavailable: 'Stockage sécurisé indisponible. Reconnexion nécessaire après correction du coffre local.',
  directoryPrompt: 'Entrez un chemin de dossier',
} as const;

// Developer-facing log lines.
export const nativeLogs = {
  invalidExternalUrl: 'Blocked invalid external URL',
  externalUrlOutsideAllowlist: 'Blocked external URL outside allowlist: ',
  shellOpenRejected: 'The host shell facility rejected the URL:',
  storageUnavailable:
    '[Storage] The host secure store is unavailable; falling back to browser storage is refused for security.',
  encryptFailed: 'encryptToken failed — refusing plaintext token persistence:',
  decryptFailed: 'decryptToken failed — le device key a peut-être changé. Reconnexion nécessaire.',
} as const;
