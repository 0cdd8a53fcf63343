// The sign-in state as the page holds it; tokens are encrypted before the state reaches the store file.

export type AuthMode = 'microsoft' | 'custom' | 'none';

export interface AuthState {
  mode: AuthMode;
  username: string;
  offlineUsername: string;
  uuid: string;
  accessToken?: string;
  refreshToken?: string;
  customToken?: string;
  expiresAt?: string;
  xuid?: string;
  userType?: 'msa';
  clientId?: string;
  email?: string;
  role?: string;
  encrypted?: boolean;
}

export const emptyAuthState: Readonly<AuthState> = Object.freeze({
  mode: 'none',
  username: '',
  offlineUsername: '',
  uuid: '',
});

function signedOut(): AuthState {
  return { ...emptyAuthState };
}

type Loose = Record<string, unknown>;

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function copyOptionalTexts(from: Loose, to: Loose, keys: readonly string[]): void {
  for (const key of keys) if (typeof from[key] === 'string') to[key] = from[key];
}

function copyEncrypted(from: Loose, to: Loose): void {
  if (typeof from.encrypted === 'boolean') to.encrypted = from.encrypted;
}

// Keeps exactly the fields of the state's mode; anything else (offline, unknown, missing) is signed out.
export function normalizeAuthState(state: unknown): AuthState {
  if (!state || typeof state !== 'object') return signedOut();
  const s = state as Loose;
  if (s.mode === 'microsoft') {
    const out: Loose = {
      mode: 'microsoft',
      username: text(s.username),
      offlineUsername: '',
      uuid: text(s.uuid),
    };
    copyOptionalTexts(s, out, ['accessToken', 'refreshToken', 'expiresAt', 'xuid']);
    out.userType = 'msa';
    copyOptionalTexts(s, out, ['clientId', 'email']);
    copyEncrypted(s, out);
    return out as unknown as AuthState;
  }
  if (s.mode === 'custom') {
    const out: Loose = { mode: 'custom', username: text(s.username), offlineUsername: '', uuid: '' };
    copyOptionalTexts(s, out, ['customToken', 'expiresAt', 'email', 'role']);
    copyEncrypted(s, out);
    return out as unknown as AuthState;
  }
  return signedOut();
}
