import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, stubFetch, type Answer } from '../../api/testing/fetchStub';
import type { ModpackManifest } from '../../native';
import { useModpackStore } from '../../stores/modpackStore';
import { freshStores } from '../../testing/resetStores';
import { flush, renderPage } from '../../testing/renderPage';
import ServerPage from './index';

const ok = (data: unknown): Answer => json(200, { success: true, data });

beforeEach(() => {
  freshStores();
  vi.useFakeTimers({ toFake: ['setTimeout', 'setInterval', 'clearTimeout', 'clearInterval', 'Date'] });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const tile = (name: string) =>
  [...document.querySelectorAll('.stat-tile')]
    .find((t) => t.querySelector('.stat-tile-label')!.textContent === name)!
    .querySelector('.stat-tile-value')!.textContent;

describe('ServerPage', () => {
  it('before any reply: the three waiting texts', async () => {
    vi.stubGlobal('fetch', () => new Promise(() => undefined));
    renderPage('/server', <ServerPage />);
    await flush();
    expect(screen.getByText('Serveur injoignable')).toBeTruthy();
    expect(screen.getByText('En attente de réponse')).toBeTruthy();
    expect(screen.getByText('Statut serveur en attente. Connexion automatique au serveur au lancement.')).toBeTruthy();
    expect(screen.getByText('—', { selector: '.server-loader' })).toBeTruthy();
    expect(screen.getByText('Chargement…')).toBeTruthy();
    expect(screen.queryByText('Orvex Ulmar', { selector: '.tag' })).toBeNull();
  });

  it('online and partial reads as stabilising; zero maximum and ping read as dashes, zero online as 0', async () => {
    stubFetch(() =>
      ok({
        online: true,
        partial: true,
        ping: 0,
        players: {
          online: 0,
          max: 0,
          list: ['steve', 'Alex'],
          details: [{ name: 'Alex', avatarUrl: 'https://avatars.network.test/a.png' }],
        },
      }),
    );
    renderPage('/server', <ServerPage />);
    await flush();
    expect(screen.getByText('Stats en cours de stabilisation')).toBeTruthy();
    expect(tile('Joueurs')).toBe('0 / —');
    expect(tile('Latence')).toBe('—');
    expect(tile('Version')).toBe('—');
    expect(screen.getByText('0/— joueurs · — ms Connexion automatique au serveur au lancement.')).toBeTruthy();
    // No details entry for "steve": two capitals stand in.
    expect(screen.getByText('ST')).toBeTruthy();
    expect(document.querySelector('img.server-avatar')!.getAttribute('src')).toBe('https://avatars.network.test/a.png');
  });

  it('polls every 60 s while open and never after leaving; a failure keeps the last status', async () => {
    let answer: Answer = ok({
      online: true,
      ping: 20,
      version: '1.20.1',
      motd: 'Bienvenue sur le royaume de Orvex Ulmar !',
      players: { online: 3, max: 50 },
    });
    const log = stubFetch(() => answer);
    const view = renderPage('/server', <ServerPage />);
    await flush();
    expect(log).toHaveLength(1);
    expect(tile('MOTD')).toBe('Bienvenue sur le royaume');
    answer = json(503, {});
    await flush(59_000);
    expect(log).toHaveLength(1);
    await flush(1_000);
    expect(log).toHaveLength(2);
    expect(screen.getByRole('alert').textContent).toMatch(/maintenance/);
    expect(screen.getByText('Serveur en ligne')).toBeTruthy();
    expect(tile('Joueurs')).toBe('3 / 50');
    await flush(60_000);
    expect(log).toHaveLength(3);
    view.unmount();
    await flush(180_000);
    expect(log).toHaveLength(3);
  });

  it('the refresh button asks at once; the manifest fills the loader card', async () => {
    useModpackStore.setState({
      manifest: {
        name: 'Orvex Pack',
        modLoader: { type: 'forge' },
        pack: { expectedModsCount: 177 },
      } as unknown as ModpackManifest,
    });
    const log = stubFetch(() => ok({ online: false, players: {} }));
    renderPage('/server', <ServerPage />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: /Rafraîchir/ }));
    await flush();
    expect(log).toHaveLength(2);
    expect(screen.getByText('Forge', { selector: '.server-loader' })).toBeTruthy();
    expect(screen.getByText('Orvex Pack · 177 mods serveur')).toBeTruthy();
    expect(screen.getByText('Orvex Pack', { selector: '.tag' })).toBeTruthy();
    expect(screen.getByText('Aucune liste de joueurs publiée par le serveur.')).toBeTruthy();
  });
});
