import { create } from 'zustand';
import {
  decryptAuthState,
  emptyAuthState,
  encryptAuthState,
  normalizeAuthState,
  readStoreValue,
  writeStoreValue,
  type AuthState,
} from '../native';
import { sharedHydration } from '../stores/hydration';
import {
  AUTH_KEY,
  accountIdOf,
  isSignedIn,
  loadSavedAccounts,
  saveSavedAccounts,
  upsertAccount,
  type SavedAccount,
} from './accounts';

export interface AuthStoreState {
  initialized: boolean;
  state: AuthState;
  accounts: SavedAccount[];
  hydrate: () => Promise<void>;
  setMicrosoft: (session: AuthState) => Promise<void>;
  switchAccount: (id: string) => Promise<void>;
  removeAccount: (id: string) => Promise<void>;
  clear: () => Promise<void>;
}

// The actions run one after the other, each reading the list when it starts: a sign-in and a removal
// that overlap would otherwise each write their own copy, and the later write would drop an account.
let queue: Promise<unknown> = Promise.resolve();
function serialised<T>(action: () => Promise<T>): Promise<T> {
  const run = queue.then(action, action);
  queue = run.catch(() => undefined);
  return run;
}

const signedOut = (): AuthState => ({ ...emptyAuthState });

// The stored `auth`, in clear.
async function readCurrentState(): Promise<AuthState> {
  const state = normalizeAuthState(await readStoreValue<unknown>(AUTH_KEY, null));
  return state.encrypted === true ? normalizeAuthState(await decryptAuthState(state)) : state;
}

export const useAuthStore = create<AuthStoreState>()((set, get) => {
  // Encryptions and the list come first, `auth` next, memory last: a failure leaves memory as it was.
  const adopt = async (state: AuthState, accounts: SavedAccount[]) => {
    const encrypted = await encryptAuthState(state);
    await saveSavedAccounts(accounts);
    await writeStoreValue(AUTH_KEY, encrypted);
    set({ state, accounts });
  };

  const switchTo = async (id: string) => {
    const accounts = get().accounts;
    const at = accounts.findIndex((a) => a.id === id);
    const account = accounts[at];
    if (!account || !isSignedIn(account.state)) return;
    const touched = { ...account, lastUsedAt: new Date().toISOString() };
    await adopt(
      account.state,
      accounts.map((a, i) => (i === at ? touched : a)),
    );
  };

  const clearNow = async () => {
    const { state, accounts } = get();
    const id = accountIdOf(state);
    const remaining = accounts.filter((a) => a.id !== id);
    await saveSavedAccounts(remaining);
    await writeStoreValue(AUTH_KEY, { ...emptyAuthState });
    set({ state: signedOut(), accounts: remaining });
  };

  return {
    initialized: false,
    state: signedOut(),
    accounts: [],

    hydrate: sharedHydration(
      () => get().initialized,
      () =>
        serialised(async () => {
          // The current state and the saved accounts are read and decrypted side by side.
          const [state, accounts] = await Promise.all([readCurrentState(), loadSavedAccounts()]);
          set({ state, accounts, initialized: true });
          if (isSignedIn(state) && !accounts.some((a) => a.id === accountIdOf(state))) {
            const next = upsertAccount(accounts, state);
            await saveSavedAccounts(next);
            set({ accounts: next });
          }
        }),
    ),

    setMicrosoft: (session) =>
      serialised(async () => {
        const state = normalizeAuthState(session.mode === 'microsoft' ? session : null);
        await adopt(state, upsertAccount(get().accounts, state));
      }),

    switchAccount: (id) => serialised(() => switchTo(id)),

    removeAccount: (id) =>
      serialised(async () => {
        const remaining = get().accounts.filter((a) => a.id !== id);
        await saveSavedAccounts(remaining);
        set({ accounts: remaining });
        const state = get().state;
        if (!isSignedIn(state) || accountIdOf(state) !== id) return;
        const first = remaining[0];
        if (first) await switchTo(first.id);
        else await clearNow();
      }),

    clear: () => serialised(clearNow),
  };
});
