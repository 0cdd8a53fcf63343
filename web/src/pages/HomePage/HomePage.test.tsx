import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Profiler } from 'react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NoticeArea } from '../../components/notices';
import { manifestFixture } from '../../launch/testing/launchFixture';
import type { DownloadProgress } from '../../native';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { useModpackStore } from '../../stores/modpackStore';
import { actAsync } from '../../testing/actAsync';
import { freshStores } from '../../testing/resetStores';
import HomePage from './index';
import { setUpHomeWorld, type HomeWorld } from './testing';

// Counts the page's own renders: its header renders exactly when the page does.
const headerRenders = vi.hoisted(() => ({ count: 0 }));
vi.mock('../../components/PageHeader', async (original) => {
  const real = await original<typeof import('../../components/PageHeader')>();
  return {
    PageHeader: (props: Parameters<typeof real.PageHeader>[0]) => {
      headerRenders.count++;
      return real.PageHeader(props);
    },
  };
});

let host: ReturnType<typeof installFakeHost> | undefined;

function openHome(world: HomeWorld = {}) {
  host = setUpHomeWorld(world);
  let commits = 0;
  const view = render(
    <MemoryRouter>
      <NoticeArea />
      <Profiler id="home" onRender={() => void commits++}>
        <HomePage />
      </Profiler>
    </MemoryRouter>,
  );
  return { ...view, commits: () => commits };
}

const button = (name: string) => screen.getByRole<HTMLButtonElement>('button', { name });
const commands = () => host!.calls.map((c) => c.cmd).filter((c) => !c.startsWith('plugin:'));

beforeEach(() => {
  freshStores();
  headerRenders.count = 0;
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('HomePage', () => {
  it('without a manifest from anywhere keeps the launch and the three actions off, and says why', async () => {
    openHome({ manifest: null });
    await screen.findByText(/^Manifest non chargé\. Vérifiez votre connexion et réessayez\./);
    const launch = button('Lancer le Jeu');
    expect(launch.disabled).toBe(true);
    expect(launch.title).toBe('Manifest non chargé. Cliquez sur Vérifier ou attendez quelques secondes.');
    expect(document.getElementById(launch.getAttribute('aria-describedby')!)!.textContent).toBe(launch.title);
    for (const name of ['Vérifier les fichiers', 'Réparer le jeu', 'Synchroniser'])
      expect(button(name).disabled).toBe(true);
    expect(screen.getByRole('heading', { level: 2, name: 'Orvex Ulmar' })).toBeTruthy();
  });

  it('shows the pack, the live tiles and the release with the installed version when the update is not newer', async () => {
    const manifest = manifestFixture({
      files: [
        { path: 'mods/a.jar', sha256: 'a', size: 1024, url: 'u', platforms: null },
        { path: 'mods/readme.txt', sha256: 'b', size: 512, url: 'u', platforms: null },
      ],
    });
    openHome({
      manifest,
      handlers: { check_for_update: () => ({ available: true, version: '2.0.10', size: 1, critical: false }) },
    });
    await screen.findByText('Orvex Pack · Java 21 · 6144 Mo alloués · 2 fichiers (1.50 Ko). Serveur en ligne.');
    expect(button('Lancer le Jeu').disabled).toBe(false);
    expect(button('Lancer le Jeu').title).toBe('Lancer le jeu.');
    expect(screen.getByText('1 mods')).toBeTruthy();
    expect(screen.getByText('2 / 40')).toBeTruthy();
    expect(screen.getByText('8 coeurs')).toBeTruthy();
    expect(screen.getByText('8.0 GB / 16 GB')).toBeTruthy();
    await waitFor(() => expect(commands()).toContain('check_for_update'));
    await screen.findByText(/ · installé v2\.0\.10$/);
    expect(screen.getByText(/^Launcher v2\.0\.10 publié le /).textContent).toMatch(
      /publié le 01\/12\/2026 · installé v2\.0\.10$/,
    );
    expect(screen.queryByRole('button', { name: /Mettre à jour vers/ })).toBeNull();
    expect(screen.getByText('Bienvenue, Steve')).toBeTruthy();
  });

  it('offers a newer launcher update', async () => {
    openHome({
      handlers: { check_for_update: () => ({ available: true, version: '2.1.0', size: 1, critical: true }) },
    });
    await screen.findByRole('button', { name: 'Mettre à jour vers v2.1.0' });
    expect(screen.getByText('Mise à jour de sécurité critique — installe-la maintenant.')).toBeTruthy();
  });

  it('blocks the launch once a later refresh finds a critical update', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let critical = false;
    openHome({
      handlers: {
        check_for_update: () =>
          critical
            ? { available: true, version: '2.1.0', size: 1, critical: true }
            : { available: false, size: 0, critical: false },
      },
    });
    await waitFor(() => expect(button('Lancer le Jeu').disabled).toBe(false));
    critical = true;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(120_000);
    });
    await screen.findByText('Mise à jour de sécurité critique — installe-la maintenant.');
    const launch = button('Lancer le Jeu');
    expect(launch.disabled).toBe(true);
    expect(launch.title).toBe("Mise à jour obligatoire pour continuer à jouer — installez-la d'abord.");
  });

  it('keeps the launch off while a later refresh loads the manifest, the earlier one still shown', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    openHome();
    await waitFor(() => expect(button('Lancer le Jeu').disabled).toBe(false));
    // From here the backend holds its manifest answer until the test lets it go.
    const served = globalThis.fetch;
    let answer: (() => void) | null = null;
    vi.stubGlobal('fetch', (input: string, init?: RequestInit) =>
      new URL(input).pathname === '/api/manifest'
        ? new Promise<Response>((resolve) => (answer = () => resolve(served(input, init))))
        : served(input, init),
    );
    await act(async () => {
      await vi.advanceTimersByTimeAsync(120_000);
    });
    await waitFor(() => expect(answer).not.toBeNull());
    const launch = button('Lancer le Jeu');
    expect(screen.getByRole('heading', { level: 2, name: 'Orvex Pack' })).toBeTruthy();
    expect(launch.disabled).toBe(true);
    expect(launch.title).toBe('Chargement du manifest en cours…');
    act(() => answer!());
    await waitFor(() => expect(button('Lancer le Jeu').disabled).toBe(false));
    expect(button('Lancer le Jeu').title).toBe('Lancer le jeu.');
  });

  it('greets a custom account as "Voyageur"', async () => {
    openHome({ auth: { mode: 'custom', username: 'orvex-user', offlineUsername: '', uuid: '' } });
    expect(await screen.findByText('Bienvenue, Voyageur')).toBeTruthy();
  });

  it('does not repair while the game runs', async () => {
    openHome({ handlers: { is_minecraft_running: () => true } });
    await waitFor(() => expect(button('Réparer le jeu').disabled).toBe(false));
    await userEvent.click(button('Réparer le jeu'));
    await screen.findAllByText(
      'Minecraft est encore en cours d’exécution. Fermez complètement le jeu avant de réparer le modpack.',
    );
    expect(commands()).toContain('is_minecraft_running');
    expect(commands()).not.toContain('repair_modpack');
    expect(useModpackStore.getState().error).toBe(
      'Minecraft est encore en cours d’exécution. Fermez complètement le jeu avant de réparer le modpack.',
    );
  });

  it('synchronises when the running-game check is refused', async () => {
    openHome({
      handlers: {
        is_minecraft_running: () => {
          throw new Error('command is_minecraft_running not found');
        },
      },
    });
    await waitFor(() => expect(button('Synchroniser').disabled).toBe(false));
    await userEvent.click(button('Synchroniser'));
    await screen.findByText('Sync terminé · 1 téléchargés, 0 ignorés.');
    expect(commands()).toContain('sync_modpack');
  });

  it('verifies and reports the counts', async () => {
    openHome({
      handlers: {
        verify_modpack: () => ({ valid: false, missing: ['a'], corrupted: ['b', 'c'], stale: [], checkedAt: 'x' }),
      },
    });
    await waitFor(() => expect(button('Vérifier les fichiers').disabled).toBe(false));
    await userEvent.click(button('Vérifier les fichiers'));
    await screen.findByText('1 manquant(s) · 2 corrompu(s)');
    expect(useModpackStore.getState().verification?.corrupted).toEqual(['b', 'c']);
  });

  it('is not re-rendered by progress events, with the sync modal closed or open', async () => {
    let finish!: (value: unknown) => void;
    const { commits } = openHome({ handlers: { sync_modpack: () => new Promise((resolve) => (finish = resolve)) } });
    await waitFor(() => expect(button('Synchroniser').disabled).toBe(false));
    await waitFor(() => expect(commands()).toContain('check_for_update'));
    await actAsync();

    const progress = (i: number): DownloadProgress => ({
      currentFile: `mods/${i}.jar`,
      percentage: i * 3,
      downloaded: i,
      total: 30,
      speed: 1048576 + i,
      elapsed: i / 10,
      remaining: 30 - i,
      completedFiles: i,
      totalFiles: 30,
      status: 'downloading',
    });
    // Ten events a second for three seconds, as the host sends them during a download.
    const burst = async () => {
      for (let i = 1; i <= 30; i++) act(() => useModpackStore.getState().setProgress(progress(i)));
      await actAsync();
    };

    useModpackStore.setState({ status: 'downloading' });
    await actAsync();
    const before = commits();
    await burst();
    expect(commits()).toBe(before);

    await userEvent.click(button('Synchroniser'));
    const dialog = await screen.findByRole('dialog');
    await actAsync(() => useModpackStore.getState().setProgress(progress(0)));
    const renders = headerRenders.count;
    await burst();
    expect(headerRenders.count).toBe(renders);
    expect(within(dialog).getByText('90%')).toBeTruthy();
    expect(within(dialog).queryByRole('button', { name: 'Fermer' })).toBeNull();
    await actAsync(() =>
      finish({
        installedPath: '/data/modpacks/orvex/current',
        downloadedFiles: 30,
        skippedFiles: 0,
        removedFiles: 0,
        manifestPath: 'm',
      }),
    );
    await screen.findByText('Sync terminé · 30 téléchargés, 0 ignorés.');
  });
});
