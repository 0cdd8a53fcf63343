import { apiUrl, fetchAuthSession, type AuthFlowPoll } from '../api';
import { authTexts } from '../i18n/fr';
import { errorText } from '../lib/errorText';
import { openExternal } from '../native';
import { useAuthStore } from './authStore';

export const POLL_INTERVAL_MS = 2500;
export const FLOW_TIMEOUT_MS = 300_000;

export function newFlowId(): string {
  const c = globalThis.crypto;
  if (c && typeof c.randomUUID === 'function') return c.randomUUID();
  if (c && typeof c.getRandomValues === 'function') {
    const bytes = c.getRandomValues(new Uint8Array(16));
    return `flow-${Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')}`;
  }
  throw new Error(authTexts.webCryptoMissing);
}

export const authService = {
  startAuthFlow(flowId: string, selectAccount = false): void {
    let path = `/auth/microsoft?flowId=${encodeURIComponent(flowId)}`;
    if (selectAccount) path += '&prompt=select_account';
    openExternal(apiUrl(path));
  },

  pollMicrosoftAuth(flowId: string): Promise<AuthFlowPoll> {
    return fetchAuthSession(flowId);
  },

  async completeMicrosoftAuth(poll: AuthFlowPoll): Promise<void> {
    if (poll.status !== 'success' || !poll.session) return;
    await useAuthStore.getState().setMicrosoft(poll.session);
  },

  customAuthRefresh(): Promise<never> {
    return Promise.reject(new Error(authTexts.customRefresh));
  },
};

export interface SignInControl {
  add: boolean;
  cancelled(): boolean;
  // Called once the browser has been asked to open.
  started(): void;
  wait(ms: number): Promise<void>;
  now(): number;
}

// The poll names a flow the backend does not know (yet) or no longer knows: keep polling.
function isTransient(message: string): boolean {
  const lower = message.toLowerCase();
  return lower.includes('inconnue') || lower.includes('expirée');
}

// One sign-in attempt: opens the browser and polls until a session arrives. Resolves with the
// signed-in user name, or null when cancelled; rejects with the text for the error box.
export async function runMicrosoftSignIn(control: SignInControl): Promise<string | null> {
  const flowId = newFlowId();
  authService.startAuthFlow(flowId, control.add);
  control.started();
  const startedAt = control.now();
  while (!control.cancelled()) {
    if (control.now() - startedAt > FLOW_TIMEOUT_MS) throw new Error(authTexts.expired);
    await control.wait(POLL_INTERVAL_MS);
    if (control.cancelled()) return null;
    try {
      const poll = await authService.pollMicrosoftAuth(flowId);
      if (poll.status === 'success' && poll.session) {
        await authService.completeMicrosoftAuth(poll);
        return poll.session.username;
      }
      if (poll.status === 'error') throw new Error(poll.message || authTexts.oauthError);
    } catch (failure) {
      const message = errorText(failure, '');
      if (!isTransient(message)) throw failure;
    }
  }
  return null;
}
