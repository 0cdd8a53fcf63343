// Host names the page may reach or open. The backend and the maker's domain are build settings, shared
// with the native side; the others are the fixed third-party hosts and the game network's own domain.

export const backendBaseUrl: string = __ORVEX_BACKEND_BASE_URL__;
export const backendHost: string = new URL(backendBaseUrl).hostname;
export const makerDomain: string = __ORVEX_MAKER_DOMAIN__;

export const gameNetworkDomain = 'orvex-network.fr';
export const xboxLiveDomain = 'xboxlive.com';

export const discordInviteHost = 'discord.gg';
export const discordWebHost = 'discord.com';
export const microsoftOrgLoginHost = 'login.microsoftonline.com';
export const microsoftAccountLoginHost = 'login.live.com';
