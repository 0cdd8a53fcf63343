import {
  backendHost,
  discordInviteHost,
  discordWebHost,
  gameNetworkDomain,
  makerDomain,
  microsoftAccountLoginHost,
  microsoftOrgLoginHost,
  xboxLiveDomain,
} from '../config/hosts';
import { isDesktopHost } from './host';
import { nativeLogs } from './messages';

// Matched exactly: a sub-domain of these is not ours.
export const externalHostAllowList: readonly string[] = [
  backendHost,
  discordInviteHost,
  discordWebHost,
  microsoftOrgLoginHost,
  microsoftAccountLoginHost,
].map((h) => h.toLowerCase());

// Matched with every sub-domain.
export const externalDomainAllowList: readonly string[] = [makerDomain, gameNetworkDomain, xboxLiveDomain].map((d) =>
  d.toLowerCase(),
);

export function isAllowedExternalUrl(url: URL): boolean {
  if (url.protocol === 'mailto:') return true;
  if (url.protocol !== 'https:') return false;
  const host = url.hostname;
  if (externalHostAllowList.includes(host)) return true;
  return externalDomainAllowList.some((domain) => host === domain || host.endsWith(`.${domain}`));
}

// Opens an outside link in the system browser; never throws, refusals are only logged.
export function openExternal(text: string): void {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    console.warn(nativeLogs.invalidExternalUrl);
    return;
  }
  if (!isAllowedExternalUrl(url)) {
    console.warn(`${nativeLogs.externalUrlOutsideAllowlist}${url.protocol}//${url.hostname}`);
    return;
  }
  const normalised = url.href;
  if (!isDesktopHost()) {
    window.open(normalised, '_blank', 'noopener,noreferrer');
    return;
  }
  void import('./framework/opener')
    .then(({ openUrl }) => openUrl(normalised))
    .catch((error: unknown) => console.warn(nativeLogs.shellOpenRejected, error));
}
