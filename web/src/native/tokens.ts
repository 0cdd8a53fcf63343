import { emptyAuthState, type AuthState } from './authState';
import { invokeNative } from './invoke';
import { nativeLogs, nativeMessages } from './messages';

// A token never reaches the store file in clear: without the vault the write is refused.
export async function encryptToken(token: string): Promise<string> {
  try {
    return await invokeNative<string>('encrypt_token', { token });
  } catch (error) {
    console.error(nativeLogs.encryptFailed, error);
    throw new Error(nativeMessages.tokenVaultUnavailable);
  }
}

export async function decryptToken(encrypted: string): Promise<string> {
  try {
    return await invokeNative<string>('decrypt_token', { encrypted });
  } catch (error) {
    console.error(nativeLogs.decryptFailed, error);
    throw error;
  }
}

function present(token: string | undefined): token is string {
  return typeof token === 'string' && token.length > 0;
}

export async function encryptAuthState(state: AuthState): Promise<AuthState> {
  const out: AuthState = { ...state };
  if (state.mode === 'microsoft') {
    let any = false;
    if (present(state.accessToken)) {
      out.accessToken = await encryptToken(state.accessToken);
      any = true;
    }
    if (present(state.refreshToken)) {
      out.refreshToken = await encryptToken(state.refreshToken);
      any = true;
    }
    if (any) out.encrypted = true;
    return out;
  }
  if (state.mode === 'custom' && present(state.customToken)) {
    out.customToken = await encryptToken(state.customToken);
    out.encrypted = true;
  }
  return out;
}

// Any failed decryption signs the player out rather than handing on a half-readable state.
export async function decryptAuthState(state: AuthState): Promise<AuthState> {
  if ((state.mode !== 'microsoft' && state.mode !== 'custom') || state.encrypted !== true) return state;
  try {
    if (state.mode === 'microsoft') {
      if (!present(state.accessToken) && !present(state.refreshToken)) return state;
      const out: AuthState = { ...state, encrypted: false };
      if (present(state.accessToken)) out.accessToken = await decryptToken(state.accessToken);
      if (present(state.refreshToken)) out.refreshToken = await decryptToken(state.refreshToken);
      return out;
    }
    if (!present(state.customToken)) return state;
    return { ...state, customToken: await decryptToken(state.customToken), encrypted: false };
  } catch {
    return { ...emptyAuthState };
  }
}
