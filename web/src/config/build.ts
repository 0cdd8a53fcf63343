// The build's own settings (cmake/BuildSettings.cmake) as the page reads them.
const settings = __ORVEX_PAGE_SETTINGS__;

// Where a player can get Java 21 by hand, named in the advice when none could be installed.
export const javaDownloadSite: string = settings.javaDownloadSite;
// The launcher's version as built; the host's own answer is `appVersion` (src/native/window.ts).
export const version: string = settings.version;
// True in builds with the automation mode: the page then serves the empty route `/__bare`.
export const automation: boolean = settings.automation === true;
