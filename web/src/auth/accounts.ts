import {
  decryptAuthState,
  encryptAuthState,
  normalizeAuthState,
  readStoreValue,
  writeStoreValue,
  type AuthState,
} from '../native';

export const ACCOUNTS_KEY = 'ou_accounts';
export const AUTH_KEY = 'auth';

export interface SavedAccount {
  id: string;
  label: string;
  state: AuthState;
  lastUsedAt: string;
}

export function accountIdOf(state: AuthState): string {
  if (state.mode === 'microsoft') return `ms-${state.uuid}`;
  if (state.mode === 'custom') return `cust-${state.username}`;
  return 'none';
}

export function isSignedIn(state: AuthState): boolean {
  return state.mode === 'microsoft' || state.mode === 'custom';
}

// Replaces the account with the same id in place, or appends it; signed-out states are never saved.
export function upsertAccount(list: readonly SavedAccount[], state: AuthState): SavedAccount[] {
  if (!isSignedIn(state)) return [...list];
  const record: SavedAccount = {
    id: accountIdOf(state),
    label: state.username,
    state,
    lastUsedAt: new Date().toISOString(),
  };
  const at = list.findIndex((a) => a.id === record.id);
  return at >= 0 ? list.map((a, i) => (i === at ? record : a)) : [...list, record];
}

// Accounts that no longer decrypt (a new device key) or are not signed-in states are left out.
export async function loadSavedAccounts(): Promise<SavedAccount[]> {
  const stored = await readStoreValue<unknown>(ACCOUNTS_KEY, []);
  const records = Array.isArray(stored) ? (stored as SavedAccount[]) : [];
  const decrypted = await Promise.all(
    records.map(async (record) => ({
      ...record,
      state: normalizeAuthState(await decryptAuthState(normalizeAuthState(record?.state))),
    })),
  );
  return decrypted.filter((record) => isSignedIn(record.state));
}

// Written only when every state has been encrypted: a token never reaches the file in clear.
export async function saveSavedAccounts(list: readonly SavedAccount[]): Promise<void> {
  const encrypted = await Promise.all(
    list.map(async (record) => ({ ...record, state: await encryptAuthState(record.state) })),
  );
  await writeStoreValue(ACCOUNTS_KEY, encrypted);
}
