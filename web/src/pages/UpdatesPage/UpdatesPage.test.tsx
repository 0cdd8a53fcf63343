import { cleanup, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, stubFetch } from '../../api/testing/fetchStub';
import { NoticeArea } from '../../components/notices';
import { hostHandlers, manifestFixture, manifestReply } from '../../launch/testing/launchFixture';
import type { Handler } from '../../native/testing/fakeHost';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { freshStores } from '../../testing/resetStores';
import UpdatesPage from './index';
import { installUpdate } from './install';

const release = {
  version: '2.0.10',
  url: 'u',
  changelog: 'Corrections',
  publishedAt: '2026-12-01',
  size: 1,
  sha256: 'x',
  platforms: [],
  critical: false,
  platformBuilds: {},
};

let host: ReturnType<typeof installFakeHost> | undefined;

function openUpdates(check?: Handler, inHost = true) {
  const manifest = manifestReply(manifestFixture());
  stubFetch((r) => {
    const path = new URL(r.url).pathname;
    if (path === '/api/updates') return json(200, { success: true, data: release });
    if (path === '/api/manifest') return new Response(manifest.body, { status: 200 });
    return 'refuse';
  });
  if (inHost) {
    host = installFakeHost({
      handlers: hostHandlers({
        check_for_update: check ?? (() => ({ available: false, size: 0, critical: false })),
        install_update_and_restart: () => ({ success: true, message: '', version: '9.0.0' }),
        load_cached_signed_manifest: () => {
          throw new Error('Aucun manifest en cache');
        },
      }),
    });
  }
  return render(
    <MemoryRouter>
      <NoticeArea />
      <UpdatesPage />
    </MemoryRouter>,
  );
}

beforeEach(() => freshStores());
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
  vi.unstubAllGlobals();
});

describe('UpdatesPage', () => {
  it.each([
    { name: 'critical true', critical: true, alert: true },
    { name: 'critical false', critical: false, alert: false },
    { name: 'critical missing', critical: undefined, alert: false },
    { name: 'critical as the text "true"', critical: 'true', alert: false },
  ])('alerts only for a critical update: $name', async ({ critical, alert }) => {
    openUpdates(() => ({ available: true, version: '2.1.0', size: 1, critical, notes: 'Notes signées' }));
    await screen.findByText('Orvex Ulmar Launcher · v2.1.0');
    expect(screen.getByText('Notes signées')).toBeTruthy();
    expect(screen.getByText('mise à jour détectée')).toBeTruthy();
    const shown = screen.queryByText(
      'Cette version (v2.1.0) est requise pour continuer à utiliser le launcher. Vous ne pouvez pas la reporter.',
    );
    expect(shown !== null).toBe(alert);
    expect(screen.queryAllByRole('button', { name: 'Installer maintenant' })).toHaveLength(alert ? 1 : 0);
  });

  it('offers nothing for the running version and shows the last release', async () => {
    openUpdates(() => ({ available: true, version: '2.0.10', size: 1, critical: true }));
    await screen.findByText('Dernière publication serveur: launcher v2.0.10 · Corrections');
    await waitFor(() => expect(host!.calls.some((c) => c.cmd === 'check_for_update')).toBe(true));
    expect(screen.getByText('Aucune mise à jour du launcher disponible (signature vérifiée localement).')).toBeTruthy();
    expect(screen.getByText('à jour')).toBeTruthy();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('v2.0.10 (linux-x64)')).toBeTruthy();
    await screen.findByText('Orvex Pack');
    expect(screen.getByText('stable')).toBeTruthy();
  });

  it('outside the host says the updater is unavailable and offers nothing', async () => {
    openUpdates(undefined, false);
    await screen.findByText('Dernière publication serveur: launcher v2.0.10 · Corrections');
    expect(screen.getByText('indisponible (mode web)')).toBeTruthy();
    expect(screen.getByText(/^v2\.0\.10 \(/)).toBeTruthy();
    expect(screen.queryByRole('button', { name: /Installer/ })).toBeNull();
  });

  it('installs and stays busy; a failure says why and frees the button', async () => {
    openUpdates(() => ({ available: true, version: '2.1.0', size: 1, critical: false }));
    const user = userEvent.setup();
    await user.click(await screen.findByRole('button', { name: 'Installer & relancer' }));
    await screen.findByRole('button', { name: 'Installation…' });
    expect(host!.calls.filter((c) => c.cmd === 'install_update_and_restart')).toHaveLength(1);

    cleanup();
    host!.remove();
    openUpdates(() => ({ available: true, version: '2.1.0', size: 1, critical: false }));
    host!.handle('install_update_and_restart', () => {
      throw new Error('Signature de la mise à jour invalide');
    });
    await user.click(await screen.findByRole('button', { name: 'Installer & relancer' }));
    await screen.findByText('Signature de la mise à jour invalide');
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Installer & relancer' }).disabled).toBe(false);
  });

  it('says so when asked to install with no update', async () => {
    render(<NoticeArea />);
    const busy = vi.fn();
    await installUpdate({ available: false, size: 0, critical: false }, busy);
    await screen.findByText('Aucune mise à jour de l’application détectée.');
    expect(busy).not.toHaveBeenCalled();
  });
});
