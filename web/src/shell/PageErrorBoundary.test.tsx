import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../auth/authStore';
import { emptyAuthState } from '../native';
import { useSettingsStore } from '../stores/settingsStore';
import { freshStores } from '../testing/resetStores';
import RoutedApp from './RoutedApp';
import { WindowButtons } from './WindowButtons';

// Two pages that throw while `broken` says so: one inside the frame, one outside it.
const broken = vi.hoisted(() => ({ support: false, login: false }));
vi.mock('../pages/SupportPage/index.tsx', () => ({
  default: function SupportPage() {
    if (broken.support) throw new Error('panne de rendu');
    return <section className="page" data-page="support" />;
  },
}));
// The page the last case goes back to: the real one would ask the host for updates and answer after
// the test's window is gone.
vi.mock('../pages/HomePage/index.tsx', () => ({
  default: function HomePage() {
    return <section className="page" data-page="home" />;
  },
}));
vi.mock('../pages/LoginPage', () => ({
  LoginPage: function LoginPage() {
    if (broken.login) throw new Error('panne de rendu');
    return <section className="page" data-page="login" />;
  },
}));

const signedIn = { ...emptyAuthState, mode: 'microsoft' as const, username: 'Steve', uuid: 'u' };
const failureText = 'Une erreur inattendue est survenue sur cette page.';

beforeEach(() => {
  freshStores();
  useSettingsStore.setState((s) => ({ initialized: true, settings: { ...s.settings, setupCompleted: true } }));
  // Any page that asks the backend at once is held back: it only renders.
  vi.stubGlobal('fetch', () => new Promise(() => undefined));
});
afterEach(() => {
  cleanup();
  broken.support = false;
  broken.login = false;
  vi.unstubAllGlobals();
  window.location.hash = '';
});

const shown = (page: string) => waitFor(() => expect(document.querySelector(`[data-page="${page}"]`)).not.toBeNull());

describe('a page that throws while rendering', () => {
  it.each([
    [
      'inside the frame',
      'support' as const,
      true,
      () => document.querySelector('.titlebar')?.textContent,
      'Orvex Ulmar · Accueil',
    ],
    [
      'outside the frame',
      'login' as const,
      false,
      () => screen.queryByRole('button', { name: 'close' }) !== null,
      true,
    ],
  ])(
    '%s: says so, keeps what surrounds it, logs the error, and comes back on reload',
    async (_where, page, signIn, kept, keptValue) => {
      useAuthStore.setState({ initialized: true, state: signIn ? signedIn : { ...emptyAuthState }, accounts: [] });
      const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
      broken[page] = true;
      window.location.hash = `#/${page}`;
      render(<RoutedApp chrome={<WindowButtons />} />);

      const alert = await screen.findByRole('alert');
      expect(alert.textContent).toContain(failureText);
      expect(document.querySelector(`[data-page="${page}"]`)).toBeNull();
      expect(kept()).toBe(keptValue);
      const ours = logged.mock.calls.find((call) => call[0] === 'page render failed:');
      expect((ours?.[1] as Error | undefined)?.message).toBe('panne de rendu');

      broken[page] = false;
      await userEvent.click(screen.getByRole('button', { name: 'Recharger la page' }));
      await shown(page);
      expect(screen.queryByText(failureText)).toBeNull();
      expect(kept()).toBe(keptValue);
    },
  );

  it('another page of the frame is shown again without a reload', async () => {
    useAuthStore.setState({ initialized: true, state: signedIn, accounts: [] });
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    broken.support = true;
    window.location.hash = '#/support';
    render(<RoutedApp chrome={<WindowButtons />} />);
    await screen.findByText(failureText);
    await userEvent.click(screen.getByRole('link', { name: 'Accueil' }));
    await shown('home');
    expect(screen.queryByText(failureText)).toBeNull();
  });
});
