import { isDesktopHost } from './host';
import { nativeLogs, nativeMessages } from './messages';
import type { HostStore } from './framework/store';

export const STORE_FILE_NAME = 'orvex-ulmar-launcher.json';
export const STORE_AUTO_SAVE_MS = 100;

export interface PersistentStore {
  get<T>(key: string): Promise<T | null>;
  set(key: string, value: unknown): Promise<void>;
}

// One opening per page load, shared by every caller; a failure is kept too, so the store is never
// silently replaced by browser storage.
let opening: Promise<PersistentStore> | undefined;
// The host began the store file anew (it could not be read): the page says so once.
let resetToTell = false;

async function open(): Promise<PersistentStore> {
  if (!isDesktopHost()) throw new Error(nativeMessages.secureStorageOutsideHost);
  let store: HostStore;
  try {
    const { loadStore } = await import('./framework/store');
    store = await loadStore(STORE_FILE_NAME, { autoSave: STORE_AUTO_SAVE_MS, defaults: {} });
  } catch (error) {
    console.error(nativeLogs.storageUnavailable, error);
    throw new Error(nativeMessages.secureStorageUnavailable);
  }
  resetToTell = store.wasReset;
  return { get: (key) => store.get(key), set: (key, value) => store.set(key, value) };
}

// True once per page load when the store file was found damaged and begun anew.
export function takeStoreResetNotice(): boolean {
  const tell = resetToTell;
  resetToTell = false;
  return tell;
}

export function openPersistentStore(): Promise<PersistentStore> {
  opening ??= open();
  return opening;
}

export async function readStoreValue<T>(key: string, fallback: T): Promise<T> {
  const store = await openPersistentStore();
  const value = await store.get<T>(key);
  return value === null || value === undefined ? fallback : value;
}

// Resolves once the host holds the value; the host writes the file on its own auto-save.
export async function writeStoreValue(key: string, value: unknown): Promise<void> {
  const store = await openPersistentStore();
  await store.set(key, value);
}
