import { backendBaseUrlSetting, backendHost } from '../config/hosts';
import { apiMessages } from '../i18n/api';

export const BACKEND_SETTING_NAME = 'ORVEX_BACKEND_BASE_URL';

// The backend's origin from its build setting: HTTPS, the expected host, no path, query or fragment.
export function checkBaseUrl(name: string, value: string, expectedHost: string): string {
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new Error(apiMessages.invalidConfig(name, value));
  }
  const clean =
    url.protocol === 'https:' &&
    url.hostname === expectedHost &&
    url.pathname === '/' &&
    url.search === '' &&
    url.hash === '' &&
    !value.includes('?') &&
    !value.includes('#');
  if (!clean) throw new Error(apiMessages.invalidProductionConfig(name, `https://${expectedHost}`));
  return url.origin;
}

export const apiBaseUrl: string = checkBaseUrl(BACKEND_SETTING_NAME, backendBaseUrlSetting, backendHost);
