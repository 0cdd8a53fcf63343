// Host names the page may reach or open, and the build's public addresses: all build settings, the
// same values the native side builds its content policy and open-URL rule from.
const settings = __ORVEX_PAGE_SETTINGS__;

// The raw setting; src/api/baseUrl.ts checks it before anything uses it.
export const backendBaseUrlSetting: string = settings.backendBaseUrl;
// The host the backend setting must name: the backend entry of the trusted launcher hosts.
export const backendHost: string = settings.backendHost;
export const makerDomain: string = settings.makerDomain;
export const gameNetworkDomain: string = settings.gameNetworkDomain;
export const xboxLiveDomain: string = settings.xboxLiveDomain;

export const discordInviteHost: string = settings.discordInviteHost;
export const discordWebHost: string = settings.discordWebHost;
export const microsoftOrgLoginHost: string = settings.microsoftOrgLoginHost;
export const microsoftAccountLoginHost: string = settings.microsoftAccountLoginHost;

// The game network's public site with the legal pages, the maker's address, the community invite.
export const legalSiteUrl: string = settings.legalSiteUrl;
export const contactEmail: string = settings.contactEmail;
export const communityUrl: string = settings.communityUrl;
