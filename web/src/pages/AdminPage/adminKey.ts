import { adminLogs, adminTexts } from '../../i18n/admin';
import {
  decryptToken,
  encryptToken,
  isDesktopHost,
  openPersistentStore,
  readStoreValue,
  writeStoreValue,
} from '../../native';

export const ADMIN_KEY_STORE_KEY = 'ou-admin-api-key';

interface StoredAdminKey {
  value?: unknown;
  encrypted?: unknown;
}

// The key reaches the store file only encrypted; without the vault nothing is written.
export async function saveAdminKey(key: string): Promise<void> {
  // Outside the host this fails with the store's own text, before anything else.
  await openPersistentStore();
  let value: string;
  try {
    value = await encryptToken(key);
  } catch (error) {
    console.error(adminLogs.encryptFailed, error);
    throw new Error(adminTexts.storageUnavailable);
  }
  await writeStoreValue(ADMIN_KEY_STORE_KEY, { value, encrypted: true });
}

// The key in clear, or nothing. A plain text left by an older version is stored again encrypted.
export async function loadAdminKey(): Promise<string | undefined> {
  const stored = await readStoreValue<unknown>(ADMIN_KEY_STORE_KEY, null);
  if (stored === null || stored === undefined) return undefined;
  if (typeof stored === 'string') {
    if (isDesktopHost()) {
      try {
        await saveAdminKey(stored);
      } catch (error) {
        console.error(adminLogs.storeMigrationFailed, error);
      }
    }
    return stored;
  }
  if (typeof stored !== 'object') return undefined;
  const record = stored as StoredAdminKey;
  if (record.encrypted !== true || typeof record.value !== 'string' || !isDesktopHost()) return undefined;
  try {
    return await decryptToken(record.value);
  } catch (error) {
    console.error(adminLogs.decryptFailed, error);
    return undefined;
  }
}

function localStorageOrNull(): Storage | null {
  try {
    return typeof window !== 'undefined' && window.localStorage ? window.localStorage : null;
  } catch {
    return null;
  }
}

// The key for the console's opening: the store's, else one left in local storage by an older version
// (moved into the store, then removed). Throws when the store cannot be read.
export async function openingAdminKey(): Promise<string | undefined> {
  const stored = await loadAdminKey();
  if (stored) return stored;
  const local = localStorageOrNull();
  const legacy = local?.getItem(ADMIN_KEY_STORE_KEY);
  if (!local || !legacy) return stored;
  try {
    await saveAdminKey(legacy);
    if (isDesktopHost()) local.removeItem(ADMIN_KEY_STORE_KEY);
  } catch (error) {
    console.error(adminLogs.localMigrationFailed, error);
  }
  return legacy;
}
