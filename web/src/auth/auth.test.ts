import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiUrl } from '../api';
import { json, stubFetch } from '../api/testing/fetchStub';
import { installFakeHost } from '../native/testing/installFakeHost';
import { freshStores } from '../testing/resetStores';
import type { AuthState } from '../native';
import type { SavedAccount } from './accounts';
import { accountIdOf, upsertAccount } from './accounts';
import { FLOW_TIMEOUT_MS, newFlowId, runMicrosoftSignIn, type SignInControl } from './authService';
import { useAuthStore } from './authStore';
import { waitForState } from '../testing/waitForState';

const steve: AuthState = {
  mode: 'microsoft',
  username: 'Steve',
  offlineUsername: '',
  uuid: 'uuid-steve',
  accessToken: 'access-steve',
  refreshToken: 'refresh-steve',
  userType: 'msa',
};
const alex: AuthState = {
  ...steve,
  username: 'Alex',
  uuid: 'uuid-alex',
  accessToken: 'access-alex',
  refreshToken: 'refresh-alex',
};

let host: ReturnType<typeof installFakeHost>;
beforeEach(() => {
  freshStores();
  host = installFakeHost();
});
afterEach(() => {
  host.remove();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const store = useAuthStore.getState;

async function signedInFile(states: AuthState[]): Promise<Record<string, unknown>> {
  for (const state of states) await store().setMicrosoft(state);
  const file = host.file();
  host.remove();
  freshStores();
  return file;
}

describe('accounts', () => {
  it('ids and upserts', () => {
    expect(accountIdOf(steve)).toBe('ms-uuid-steve');
    expect(accountIdOf({ mode: 'custom', username: 'Kai', offlineUsername: '', uuid: '' })).toBe('cust-Kai');
    expect(accountIdOf({ mode: 'none', username: '', offlineUsername: '', uuid: '' })).toBe('none');
    const one = upsertAccount([], steve);
    expect(upsertAccount(one, { mode: 'none', username: '', offlineUsername: '', uuid: '' })).toEqual(one);
    const two = upsertAccount(upsertAccount(one, alex), { ...steve, username: 'Steve2' });
    expect(two.map((a) => [a.id, a.label])).toEqual([
      ['ms-uuid-steve', 'Steve2'],
      ['ms-uuid-alex', 'Alex'],
    ]);
  });
});

describe('account store', () => {
  it('after sign-in the file holds encrypted tokens and one record; memory holds them in clear', async () => {
    await store().hydrate();
    await store().setMicrosoft(steve);
    const file = host.file();
    const auth = file.auth as AuthState;
    expect(auth.encrypted).toBe(true);
    expect(auth.accessToken).not.toContain('access-steve');
    expect(auth.refreshToken).not.toContain('refresh-steve');
    for (const token of ['access-steve', 'refresh-steve']) expect(JSON.stringify(file)).not.toContain(token);
    const accounts = file.ou_accounts as SavedAccount[];
    expect(accounts.map((a) => [a.id, a.label, a.state.encrypted])).toEqual([['ms-uuid-steve', 'Steve', true]]);
    expect(accounts[0]!.lastUsedAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(store().state).toMatchObject({ accessToken: 'access-steve', username: 'Steve' });
    expect(store().state.encrypted).not.toBe(true);
  });

  it('the same account twice stays one record; another is appended', async () => {
    // Only the clock is set by hand, so that the second sign-in comes a minute after the first.
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-03-01T10:00:00.000Z'));
    await store().setMicrosoft(steve);
    const first = (host.file().ou_accounts as SavedAccount[])[0]!.lastUsedAt;
    vi.setSystemTime(new Date('2026-03-01T10:01:00.000Z'));
    await store().setMicrosoft(steve);
    await store().setMicrosoft(alex);
    const accounts = host.file().ou_accounts as SavedAccount[];
    expect(accounts.map((a) => a.id)).toEqual(['ms-uuid-steve', 'ms-uuid-alex']);
    expect([first, accounts[0]!.lastUsedAt]).toEqual(['2026-03-01T10:00:00.000Z', '2026-03-01T10:01:00.000Z']);
  });

  it('hydrates a saved session in clear', async () => {
    const file = await signedInFile([steve, alex]);
    host = installFakeHost({ file });
    await store().hydrate();
    expect(store()).toMatchObject({ initialized: true, state: { username: 'Alex', accessToken: 'access-alex' } });
    expect(store().accounts.map((a) => a.state.accessToken)).toEqual(['access-steve', 'access-alex']);
  });

  it('with a replaced device key the player starts signed out and the file is unchanged', async () => {
    const file = await signedInFile([steve]);
    host = installFakeHost({ file });
    host.vault.replaceKey();
    await store().hydrate();
    expect(store()).toMatchObject({ initialized: true, state: { mode: 'none' }, accounts: [] });
    expect(host.file()).toEqual(file);
  });

  it.each([
    ['an offline auth', { auth: { mode: 'offline', username: 'x', offlineUsername: 'x', uuid: '' } }],
    ['no auth at all', {}],
  ])('starts signed out with %s', async (_name, file) => {
    host = installFakeHost({ file });
    await store().hydrate();
    expect(store().state.mode).toBe('none');
  });

  it('a signed-in auth missing from the list is added and the list written', async () => {
    const file = await signedInFile([steve]);
    host = installFakeHost({ file: { ...file, ou_accounts: [] } });
    await store().hydrate();
    expect((host.file().ou_accounts as SavedAccount[]).map((a) => a.id)).toEqual(['ms-uuid-steve']);
    expect(host.file().auth).toEqual(file.auth);
  });

  it('removing the current account switches to the first remaining; the last one signs out', async () => {
    await store().setMicrosoft(steve);
    await store().setMicrosoft(alex);
    await store().setMicrosoft({ ...steve, uuid: 'uuid-3', username: 'Third' });
    await store().switchAccount('ms-uuid-alex');
    await store().removeAccount('ms-uuid-alex');
    expect(store().state.username).toBe('Steve');
    await store().removeAccount('ms-uuid-3');
    expect(store().state.username).toBe('Steve');
    await store().removeAccount('ms-uuid-steve');
    expect(store().state.mode).toBe('none');
    expect(host.file().auth).toEqual({ mode: 'none', username: '', offlineUsername: '', uuid: '' });
    expect(host.file().ou_accounts).toEqual([]);
  });

  it('signing out keeps the other accounts; switching to an unknown id changes nothing', async () => {
    await store().setMicrosoft(steve);
    await store().setMicrosoft(alex);
    const before = host.calls.length;
    await store().switchAccount('ms-nobody');
    expect(host.calls.length).toBe(before);
    await store().clear();
    expect(store().state.mode).toBe('none');
    expect(store().accounts.map((a) => a.id)).toEqual(['ms-uuid-steve']);
  });

  it('a failed encryption leaves memory as it was', async () => {
    await store().setMicrosoft(steve);
    host.vault.failEncrypt = true;
    const before = { state: store().state, accounts: store().accounts };
    await expect(store().setMicrosoft(alex)).rejects.toThrow(
      'Stockage sécurisé indisponible. Reconnexion nécessaire après correction du coffre local.',
    );
    await expect(store().switchAccount('ms-uuid-steve')).rejects.toThrow();
    expect({ state: store().state, accounts: store().accounts }).toEqual(before);
  });

  it('a sign-in and a removal started together both land', async () => {
    await store().setMicrosoft(steve);
    await store().setMicrosoft(alex);
    await Promise.all([
      store().setMicrosoft({ ...steve, uuid: 'uuid-new', username: 'New' }),
      store().removeAccount('ms-uuid-steve'),
    ]);
    const ids = ['ms-uuid-alex', 'ms-uuid-new'];
    expect(store().accounts.map((a) => a.id)).toEqual(ids);
    expect((host.file().ou_accounts as SavedAccount[]).map((a) => a.id)).toEqual(ids);
  });
});

describe('sign-in loop', () => {
  function control(overrides: Partial<SignInControl> = {}) {
    let clock = 0;
    const c: SignInControl & { cancel(): void } = {
      add: false,
      cancelled: () => cancelled,
      started: () => undefined,
      wait: (ms) => {
        clock += ms;
        return Promise.resolve();
      },
      now: () => clock,
      cancel: () => void (cancelled = true),
      ...overrides,
    };
    let cancelled = false;
    return c;
  }
  const session = { ...steve };
  const polls = (answers: unknown[]) => {
    let i = 0;
    return stubFetch((request) => {
      if (!request.url.includes('/api/auth/session/')) return json(404, {});
      const answer = answers[Math.min(i++, answers.length - 1)];
      return answer instanceof Response ? answer.clone() : json(200, { success: true, data: answer });
    });
  };

  it('pending, pending, success signs in', async () => {
    const log = polls([{ status: 'pending' }, { status: 'pending' }, { status: 'success', session }]);
    await expect(runMicrosoftSignIn(control())).resolves.toBe('Steve');
    expect(log).toHaveLength(3);
    await waitForState(() => expect(host.openerLog).toHaveLength(1));
    const opened = new URL(host.openerLog[0]!);
    expect(opened.origin + opened.pathname).toBe(apiUrl('/auth/microsoft'));
    const flowId = opened.searchParams.get('flowId')!;
    expect(log[0]!.url).toBe(apiUrl(`/api/auth/session/${flowId}`));
    expect(store().state.username).toBe('Steve');
  });

  it('adding an account asks Microsoft to let the player choose', async () => {
    polls([{ status: 'success', session }]);
    await runMicrosoftSignIn(control({ add: true }));
    await waitForState(() => expect(host.openerLog).toHaveLength(1));
    expect(host.openerLog[0]).toMatch(/\?flowId=[^&]+&prompt=select_account$/);
  });

  it('success without a session is still pending', async () => {
    const log = polls([{ status: 'success' }, { status: 'success', session }]);
    await expect(runMicrosoftSignIn(control())).resolves.toBe('Steve');
    expect(log).toHaveLength(2);
  });

  it('an unknown flow keeps polling until the five minutes are over', async () => {
    const log = polls([json(404, { message: 'Session INCONNUE' })]);
    await expect(runMicrosoftSignIn(control())).rejects.toThrow(
      'La connexion Microsoft a expiré (5 minutes). Vérifiez que le navigateur s’est ouvert et réessayez.',
    );
    expect(log.length).toBe(Math.floor(FLOW_TIMEOUT_MS / 2500) + 1);
  });

  it.each([
    [{ status: 'error', message: 'Compte refusé' }, 'Compte refusé'],
    [{ status: 'error' }, 'Erreur OAuth Microsoft.'],
    [json(503, {}), 'Le serveur Orvex Ulmar est en maintenance. Réessayez dans quelques minutes.'],
  ])('a failed poll ends the attempt', async (answer, message) => {
    polls([answer]);
    await expect(runMicrosoftSignIn(control())).rejects.toThrow(message);
  });

  it('cancelling during the wait ends quietly', async () => {
    const log = polls([{ status: 'pending' }]);
    const c = control();
    c.wait = () => {
      c.cancel();
      return Promise.resolve();
    };
    await expect(runMicrosoftSignIn(c)).resolves.toBeNull();
    expect(log).toHaveLength(0);
  });

  it('flow ids: a UUID, else 16 random bytes, else an error', () => {
    expect(newFlowId()).toMatch(/^[0-9a-f-]{36}$/);
    vi.stubGlobal('crypto', { getRandomValues: (a: Uint8Array) => a.fill(171) });
    expect(newFlowId()).toBe(`flow-${'ab'.repeat(16)}`);
    vi.stubGlobal('crypto', undefined);
    expect(() => newFlowId()).toThrow('Web Crypto indisponible : impossible de générer un flowId sécurisé.');
  });
});
