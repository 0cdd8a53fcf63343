export { apiBaseUrl, checkBaseUrl, BACKEND_SETTING_NAME } from './baseUrl';
export { apiUrl, apiGet, envelopeErrorText, toApiError, API_TIMEOUT_MS } from './client';
export {
  fetchHealth,
  fetchManifest,
  fetchServerStatus,
  fetchNews,
  fetchLauncherRelease,
  fetchAuthSession,
  fetchSanctionStatus,
  fetchSanctionStatusOrNull,
  fetchMySanctions,
  fetchReadiness,
  fetchMetrics,
} from './endpoints';
export { compareVersions, isNewerVersion } from './versions';
export { httpMessages, HttpStatusError, HttpNoReplyError } from './http';
export type * from './types';
