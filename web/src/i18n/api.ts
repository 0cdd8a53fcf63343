// Texts of the backend client.
export const apiMessages = {
  invalidConfig: (name: string, value: string) => `Configuration API invalide: ${name}=${value}`,
  invalidProductionConfig: (name: string, expected: string) =>
    `Configuration API production invalide: ${name} doit valoir ${expected} sans chemin.`,
  invalidReply: 'Réponse API invalide',
  invalidReadiness: 'Réponse readiness invalide',
  invalidMetrics: 'Réponse métriques invalide',
  maintenance: 'Le serveur Orvex Ulmar est en maintenance. Réessayez dans quelques minutes.',
  serverError: 'Erreur serveur Orvex Ulmar. Le staff a été notifié. Réessayez plus tard.',
  unreachable: 'Impossible de contacter le serveur Orvex Ulmar. Vérifiez votre connexion internet.',
  unknownNetworkError: 'Erreur réseau inconnue',
} as const;
