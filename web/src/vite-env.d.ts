/// <reference types="vite/client" />

// The build's host settings (cmake/BuildSettings.cmake), inlined by Vite.
declare const __ORVEX_PAGE_SETTINGS__: {
  backendBaseUrl: string;
  backendHost: string;
  makerDomain: string;
  gameNetworkDomain: string;
  xboxLiveDomain: string;
  discordInviteHost: string;
  discordWebHost: string;
  microsoftOrgLoginHost: string;
  microsoftAccountLoginHost: string;
  legalSiteUrl: string;
  contactEmail: string;
  communityUrl: string;
  javaDownloadSite: string;
  version: string;
  automation: boolean;
};
