export { isDesktopHost, HOST_EVENT_NAME, type OrvexIpc, type HostEventDetail } from './host';
export { listenNative, type Unsubscribe } from './listen';
export { openExternal, isAllowedExternalUrl, externalHostAllowList, externalDomainAllowList } from './externalUrl';
export {
  openPersistentStore,
  readStoreValue,
  writeStoreValue,
  takeStoreResetNotice,
  STORE_FILE_NAME,
  type PersistentStore,
} from './persistentStore';
export { emptyAuthState, normalizeAuthState, type AuthState, type AuthMode } from './authState';
export { encryptToken, decryptToken, encryptAuthState, decryptAuthState } from './tokens';
export {
  javaService,
  pickJavaRuntime,
  type DetectedJavaRuntime,
  type JavaDetectionResult,
  type JavaInstallResult,
} from './java';
export { gameService, type LaunchRequest, type LaunchProfile, type LaunchResult } from './game';
export { showMainWindow, windowAction, appVersion, type WindowAction } from './window';
export { checkForUpdate, installUpdate } from './update';
export { generateSupportReport, uploadSupportReport } from './support';
export { systemInfo, detailedSystemInfo } from './system';
export { presenceService } from './presence';
export { modpackService, type ModpackRequest, type SyncRequest, type InstallPathRequest } from './modpack';
export type * from './answers';
