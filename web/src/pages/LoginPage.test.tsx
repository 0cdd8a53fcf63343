import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, stubFetch, type Answer } from '../api/testing/fetchStub';
import { useAuthStore } from '../auth/authStore';
import { NoticeArea } from '../components/notices';
import { installFakeHost } from '../native/testing/installFakeHost';
import { freshStores } from '../testing/resetStores';
import { LoginPage } from './LoginPage';
import { waitForState } from '../testing/waitForState';

const session = {
  mode: 'microsoft',
  username: 'Steve',
  offlineUsername: '',
  uuid: 'u-1',
  accessToken: 'tok',
  userType: 'msa',
};
const online = { online: true, ping: 23, players: { online: 3, max: 50 } };

let host: ReturnType<typeof installFakeHost>;
beforeEach(() => {
  freshStores();
  host = installFakeHost();
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date'] });
});
afterEach(() => {
  cleanup();
  host.remove();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function Where() {
  const { pathname } = useLocation();
  return <output data-testid="where">{pathname}</output>;
}

function backend(status: () => Answer, polls: unknown[]) {
  let i = 0;
  return stubFetch((request) => {
    if (request.url.endsWith('/api/status')) return status();
    const answer = polls[Math.min(i++, polls.length - 1)];
    return json(200, { success: true, data: answer });
  });
}

// Fake time forward in small steps, letting the real event loop read each reply in between.
async function settle(ms: number) {
  for (let t = 0; t < ms; t += 250) {
    await act(() => vi.advanceTimersByTimeAsync(250));
    await act(() => new Promise((resolve) => setImmediate(resolve)));
  }
}

async function click(element: HTMLElement) {
  await act(async () => {
    fireEvent.click(element);
    await vi.advanceTimersByTimeAsync(0);
  });
}

async function open(path = '/login') {
  render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path="/login" element={<LoginPage />} />
        <Route path="/home" element={<p>accueil</p>} />
      </Routes>
      <Where />
      <NoticeArea />
    </MemoryRouter>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
}

describe('LoginPage', () => {
  it('shows the server status and refreshes it every 30 s', async () => {
    let answer: Answer = json(200, { success: true, data: online });
    const log = backend(() => answer, []);
    await open();
    expect(screen.getByText('Serveur en ligne · 23 ms').className).toBe('tag forest dot');
    expect(screen.getByText("3 / 50 joueurs en ligne · connectez-vous pour rejoindre l'aventure.")).toBeTruthy();
    answer = 'refuse';
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(log.filter((r) => r.url.endsWith('/api/status'))).toHaveLength(2);
    expect(screen.getByText('Statut serveur en attente').className).toBe('tag mono');
    expect(
      screen.getByText('Préparez votre aventure Orvex Ulmar. Connectez-vous pour accéder au serveur.'),
    ).toBeTruthy();
    answer = json(200, { success: true, data: { online: false, players: {} } });
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(screen.getByText('Serveur injoignable').className).toBe('tag crimson dot');
  });

  it('pending, pending, success: signed in, told so, sent home', async () => {
    const log = backend(
      () => json(200, { success: true, data: online }),
      [{ status: 'pending' }, { status: 'pending' }, { status: 'success', session }],
    );
    await open();
    await click(screen.getByRole('button', { name: 'Se connecter avec Microsoft' }));
    expect(screen.getByRole('button', { name: /Annuler la connexion Microsoft/ })).toBeTruthy();
    expect(screen.getByText('Navigateur ouvert. Validez votre compte Microsoft puis revenez.')).toBeTruthy();
    await settle(7_500);
    await waitForState(() => expect(screen.getByTestId('where').textContent).toBe('/home'));
    expect(log.filter((r) => r.url.includes('/api/auth/session/'))).toHaveLength(3);
    expect(screen.getByText('Connecté en tant que Steve.')).toBeTruthy();
    expect(useAuthStore.getState().state.username).toBe('Steve');
    expect(host.openerLog).toHaveLength(1);
  });

  it('cancelling during the wait leaves no error', async () => {
    const log = backend(() => json(200, { success: true, data: online }), [{ status: 'pending' }]);
    await open();
    await click(screen.getByRole('button', { name: 'Se connecter avec Microsoft' }));
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    await click(screen.getByRole('button', { name: /Annuler la connexion Microsoft/ }));
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(log.filter((r) => r.url.includes('/api/auth/session/'))).toHaveLength(0);
    expect(screen.getByRole('button', { name: 'Se connecter avec Microsoft' })).toBeTruthy();
  });

  it('a failed flow shows its message in the error box', async () => {
    backend(() => json(200, { success: true, data: online }), [{ status: 'error', message: 'Compte mineur refusé' }]);
    await open();
    await click(screen.getByRole('button', { name: 'Se connecter avec Microsoft' }));
    await act(() => vi.advanceTimersByTimeAsync(2_500));
    expect(screen.getByRole('alert').textContent).toBe('Compte mineur refusé');
  });
});
