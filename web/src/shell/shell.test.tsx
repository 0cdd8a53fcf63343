import { act, cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter, useLocation } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../auth/authStore';
import { installFakeHost } from '../native/testing/installFakeHost';
import type { AuthState, UpdateCheckResult } from '../native';
import { useModpackStore } from '../stores/modpackStore';
import { useSettingsStore } from '../stores/settingsStore';
import { actAsync } from '../testing/actAsync';
import { freshStores } from '../testing/resetStores';
import { App, SPLASH_KEY } from './App';
import { CHECK_EVERY_MS, FIRST_CHECK_MS, useModpackUpdateWatcher } from './modpackWatcher';
import { pageTitleFor } from './navigation';
import { installDragRegions } from './windowControls';
import { AppRoutes } from './RoutedApp';
import { json, stubFetch } from '../api/testing/fetchStub';
import { NoticeArea } from '../components/notices';
import { waitForState } from '../testing/waitForState';

const steve: AuthState = {
  mode: 'microsoft',
  username: 'Steve',
  offlineUsername: '',
  uuid: 'u-1',
  accessToken: 'a',
  userType: 'msa',
};

let host: ReturnType<typeof installFakeHost> | undefined;
beforeEach(() => {
  freshStores();
  sessionStorage.clear();
});
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

function signIn(setupCompleted = true) {
  useAuthStore.setState({ initialized: true, state: steve, accounts: [] });
  useSettingsStore.setState((s) => ({ initialized: true, settings: { ...s.settings, setupCompleted } }));
}

async function routeTo(path: string) {
  render(
    <MemoryRouter initialEntries={[path]}>
      <AppRoutes />
      <Where />
      <NoticeArea />
    </MemoryRouter>,
  );
  await actAsync();
  return screen.getByTestId('where').textContent;
}

describe('routes and guards', () => {
  it.each([
    ['signed out', () => undefined, '/home', '/login'],
    ['signed out', () => undefined, '/admin', '/login'],
    ['setup not completed', () => signIn(false), '/settings', '/wizard'],
    ['setup not completed', () => signIn(false), '/wizard', '/wizard'],
    ['signed out', () => undefined, '/wizard', '/wizard'],
    ['signed in', () => signIn(), '/login', '/home'],
    ['signed in', () => signIn(), '/login?add=1', '/login?add=1'],
    ['signed in', () => signIn(), '/', '/home'],
    ['signed in', () => signIn(), '/launch', '/home'],
    ['signed in', () => signIn(), '/nowhere', '/home'],
    ['signed in', () => signIn(), '/support', '/support'],
    ['signed in', () => signIn(), '/admin', '/admin'],
  ])('%s: %s leads to %s', async (_state, arrange, from, to) => {
    arrange();
    vi.stubGlobal('fetch', () => new Promise(() => undefined));
    expect(await routeTo(from)).toBe(to);
  });

  it.each([
    ['/home', 'Accueil'],
    ['', 'Accueil'],
    ['/modpack', 'Bibliothèque · Orvex Ulmar Pack'],
    ['/modpack/mods', 'Bibliothèque · Orvex Ulmar Pack'],
    ['/server', 'Citadelle · Serveur'],
    ['/profiles', 'Garnison · Instances Java'],
    ['/news', 'Patch Notes'],
    ['/updates', 'Mises à jour'],
    ['/settings', 'Cabinet · Paramètres'],
    ['/admin', 'Console staff · Readiness'],
    ['/login', 'Connexion'],
    ['/support', 'Accueil'],
  ])('title of %s is %s', (path, title) => {
    expect(pageTitleFor(path)).toBe(title);
  });

  it('the frame shows the navigation without /support or /admin, and the title bar', async () => {
    signIn();
    await routeTo('/support');
    const nav = screen.getByRole('navigation');
    expect(
      within(nav)
        .getAllByRole('link')
        .map((a) => a.textContent),
    ).toEqual(['Accueil', 'Modpack', 'Serveur', 'Patch Notes', 'Instances', 'Mises à jour', 'Paramètres']);
    expect(document.querySelector('.titlebar')!.textContent).toBe('Orvex Ulmar · Accueil');
  });

  it('reset leads to the wizard', async () => {
    host = installFakeHost();
    signIn();
    await routeTo('/home');
    await act(() => useSettingsStore.getState().reset());
    expect(screen.getByTestId('where').textContent).toBe('/wizard');
  });
});

describe('badges and updates', () => {
  const update = (over: Partial<UpdateCheckResult>): UpdateCheckResult => ({
    available: true,
    version: '2.1.0',
    size: 1,
    critical: false,
    ...over,
  });

  async function frameWith(result: UpdateCheckResult | 'unknown' | 'outside') {
    // The home page asks the backend at once; held back, no failure of its own reaches the badges.
    vi.stubGlobal('fetch', () => new Promise(() => undefined));
    if (result !== 'outside') {
      host = installFakeHost({ appVersion: '2.0.10' });
      if (result !== 'unknown') host.handle('check_for_update', () => result);
    }
    signIn();
    await routeTo('/home');
    await actAsync();
  }
  const badge = (label: string) =>
    screen.getByRole('link', { name: new RegExp(`^${label}`) }).querySelector('.badge')?.textContent;

  it.each([
    ['an update that is not newer', update({ version: '2.0.10' })],
    ['no update', update({ available: false, version: undefined })],
    ['an unknown command', 'unknown' as const],
    ['outside the host', 'outside' as const],
  ])('%s shows nothing', async (_name, result) => {
    await frameWith(result);
    expect(document.querySelector('.update-banner')).toBeNull();
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(badge('Mises à jour')).toBeUndefined();
  });

  it('a newer update shows the banner and the badge', async () => {
    await frameWith(update({ notes: 'Corrections' }));
    const banner = document.querySelector('.update-banner')!;
    expect(banner.getAttribute('data-critical')).toBeNull();
    expect(banner.textContent).toContain('Mise à jour disponible');
    expect(banner.textContent).toContain('Orvex Ulmar Launcher v2.1.0 · Corrections');
    expect(badge('Mises à jour')).toBe('1');
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a critical update shows the crimson banner and the blocking modal; a failed install says why in it', async () => {
    await frameWith(update({ critical: true }));
    const user = userEvent.setup();
    host!.handle('install_update_and_restart', () => {
      throw new Error('Signature invalide');
    });
    const banner = document.querySelector('.update-banner')!;
    expect(banner.getAttribute('data-critical')).toBe('true');
    expect(banner.textContent).toContain('Mise à jour obligatoire');
    expect(banner.textContent).toContain('Orvex Ulmar Launcher v2.1.0 · requise pour continuer');
    const dialog = screen.getByRole('dialog', { name: 'Mise à jour obligatoire' });
    expect(within(dialog).queryByRole('button', { name: 'Fermer' })).toBeNull();
    const install = within(dialog).getByRole('button', { name: 'Installer la v2.1.0 & relancer' });
    await user.click(install);
    expect(await within(dialog).findByText('Mise à jour impossible: Signature invalide')).toBeTruthy();
    expect(
      within(dialog)
        .getAllByRole('alert')
        .map((a) => a.textContent),
    ).toContain('Mise à jour impossible: Signature invalide');
    expect((install as HTMLButtonElement).disabled).toBe(false);
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog')).toBeTruthy();
  });

  it('the modpack badge follows a damaged verification or a failed run', async () => {
    await frameWith('unknown');
    expect(badge('Modpack')).toBeUndefined();
    act(() =>
      useModpackStore
        .getState()
        .setVerification({ valid: false, missing: ['a'], corrupted: [], stale: [], checkedAt: '' }),
    );
    expect(badge('Modpack')).toBe('!');
    act(() =>
      useModpackStore.getState().setVerification({ valid: true, missing: [], corrupted: [], stale: [], checkedAt: '' }),
    );
    expect(badge('Modpack')).toBeUndefined();
    act(() => useModpackStore.getState().setError('échec'));
    expect(badge('Modpack')).toBe('!');
  });
});

describe('account menu', () => {
  it('opens with Enter, closes on Escape onto its toggle, switches and removes', async () => {
    host = installFakeHost();
    await useAuthStore.getState().setMicrosoft(steve);
    await useAuthStore.getState().setMicrosoft({ ...steve, uuid: 'u-2', username: 'Alex' });
    useAuthStore.setState({ initialized: true });
    useSettingsStore.setState((s) => ({ initialized: true, settings: { ...s.settings, setupCompleted: true } }));
    vi.stubGlobal('fetch', () => new Promise(() => undefined));
    await routeTo('/home');
    const user = userEvent.setup();
    const toggle = screen.getByRole('button', { name: /Alex/ });
    expect(toggle.textContent).toContain('ALAlexMicrosoft · Premium▾');
    toggle.focus();
    await user.keyboard('{Enter}');
    const menu = screen.getByRole('menu');
    expect(within(menu).getByText(/Microsoft · Actif/)).toBeTruthy();
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(toggle);

    await user.click(toggle);
    await user.click(within(screen.getByRole('menu')).getByText('Steve'));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(useAuthStore.getState().state.username).toBe('Steve');

    await user.click(screen.getByRole('button', { name: /Steve/ }));
    await user.click(screen.getByRole('menuitem', { name: 'Supprimer ce compte Alex' }));
    expect(useAuthStore.getState().accounts.map((a) => a.label)).toEqual(['Steve']);
  });

  it('a failed sign-out says so and keeps the player signed in', async () => {
    host = installFakeHost();
    await useAuthStore.getState().setMicrosoft(steve);
    useAuthStore.setState({ initialized: true });
    useSettingsStore.setState((s) => ({ initialized: true, settings: { ...s.settings, setupCompleted: true } }));
    vi.stubGlobal('fetch', () => new Promise(() => undefined));
    await routeTo('/home');
    host.vault.failEncrypt = false;
    host.handle('plugin:store|set', () => {
      throw new Error('disque plein');
    });
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: /Steve/ }));
    await user.click(screen.getByRole('menuitem', { name: 'Se déconnecter' }));
    expect(await screen.findByText('Déconnexion échouée.')).toBeTruthy();
    expect(useAuthStore.getState().state.mode).toBe('microsoft');
    expect(screen.getByTestId('where').textContent).toBe('/home');
  });
});

// Real turns of the event loop until `done`, without moving fake time.
async function untilLoaded(done: () => boolean) {
  const end = Date.now() + 20_000;
  while (!done()) {
    if (Date.now() > end) throw new Error('the page never got there');
    await act(async () => {
      await new Promise((resolve) => setImmediate(resolve));
      await vi.advanceTimersByTimeAsync(0);
    });
  }
}

describe('App', () => {
  it('loads the stores, shows the window, splashes for about 370 ms once per session', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'performance'] });
    host = installFakeHost();
    vi.stubGlobal('fetch', () => new Promise(() => undefined));
    const view = render(<App />);
    expect(screen.getByText('Chargement de la configuration locale…')).toBeTruthy();
    // Loading the stores takes real turns of the event loop (module loads), not fake time.
    await untilLoaded(() => screen.queryByText('Initialisation du launcher…') !== null && host!.windowLog.length === 2);
    expect(host.windowLog).toEqual(['show', 'show']);
    expect(host.calls.filter((c) => c.cmd === 'set_discord_presence_enabled').map((c) => c.args)).toEqual([
      { enabled: true },
    ]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(120);
    });
    expect(screen.getByText('Prêt.')).toBeTruthy();
    expect(screen.getByText('100%')).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(249);
    });
    expect(screen.getByText('Prêt.')).toBeTruthy();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1);
    });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(sessionStorage.getItem(SPLASH_KEY)).toBe('1');
    expect(screen.queryByText('Prêt.')).toBeNull();
    view.unmount();

    render(<App />);
    await untilLoaded(() => document.querySelector('.login, .app-shell') !== null);
    expect(screen.queryByText('Initialisation du launcher…')).toBeNull();
  });

  it('a store that cannot load keeps the loading screen and says so', async () => {
    host = installFakeHost();
    host.handle('plugin:store|get', () => {
      throw new Error('fichier illisible');
    });
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(
      <>
        <App />
        <NoticeArea />
      </>,
    );
    expect((await screen.findAllByText('Impossible d’initialiser le launcher.')).length).toBeGreaterThan(0);
    expect(screen.getByText('Chargement de la configuration locale…')).toBeTruthy();
    expect(error).toHaveBeenCalled();
  });

  it('host events reach the modpack store and a launcher error becomes a notice', async () => {
    host = installFakeHost();
    render(
      <>
        <App />
        <NoticeArea />
      </>,
    );
    await waitForState(() => expect(host!.listeners('launcher_error')).toBe(1));
    await waitForState(() => expect(host!.listeners('download_progress')).toBe(1));
    act(() => host!.emit('download_progress', { status: 'downloading', percentage: 12 }));
    expect(useModpackStore.getState()).toMatchObject({ status: 'downloading', progress: { percentage: 12 } });
    act(() => host!.emit('launcher_error', { message: 'Disque plein' }));
    expect(useModpackStore.getState()).toMatchObject({ status: 'failed', error: 'Disque plein' });
    expect(await screen.findByText('Disque plein')).toBeTruthy();
  });
});

describe('modpack update watcher', () => {
  function Probe() {
    const watch = useModpackUpdateWatcher();
    return <output data-testid="watch">{JSON.stringify(watch)}</output>;
  }

  it('never asks without a manifest; once one is loaded, first after 30 s then every 10 min', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval'] });
    const log = stubFetch(() => json(200, { success: true, data: { version: '1.1.0' } }));
    render(<Probe />);
    await act(() => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(log).toHaveLength(0);
    act(() => useModpackStore.getState().setManifest({ version: '1.0.0' } as never));
    await act(() => vi.advanceTimersByTimeAsync(FIRST_CHECK_MS - 1));
    expect(log).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(log).toHaveLength(1);
    expect(JSON.parse(screen.getByTestId('watch').textContent)).toMatchObject({
      updateAvailable: true,
      latestVersion: '1.1.0',
      currentVersion: '1.0.0',
      checking: false,
    });
    await act(() => vi.advanceTimersByTimeAsync(CHECK_EVERY_MS));
    expect(log).toHaveLength(2);
  });
});

describe('window drag regions', () => {
  it('a left press on a drag region moves the window, a double press maximises, controls do not', async () => {
    host = installFakeHost();
    const end = installDragRegions();
    document.body.innerHTML =
      '<div data-drag-region=""><span id="title">t</span><button id="b">x</button></div><p id="off">o</p>';
    const press = (id: string, detail = 1, button = 0) =>
      document.getElementById(id)!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, detail, button }));
    press('title');
    press('title', 2);
    press('b');
    press('off');
    press('title', 1, 2);
    await waitForState(() => expect(host!.windowLog).toEqual(['start_dragging', 'internal_toggle_maximize']));
    end();
    press('title');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(host.windowLog).toHaveLength(2);
  });
});
