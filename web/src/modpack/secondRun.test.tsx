// The progress modal of a second run, on the modpack page: it opens on that run, never on the
// outcome of the one before.
import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, stubFetch } from '../api/testing/fetchStub';
import { NoticeArea } from '../components/notices';
import type { FakeHost } from '../native/testing/fakeHost';
import { installFakeHost } from '../native/testing/installFakeHost';
import ModpackPage from '../pages/ModpackPage';
import { freshStores } from '../testing/resetStores';
import { linuxPlatform, manifestReply, syncResult, testManifest, testPaths, verification } from './testing';

let host: (FakeHost & { remove(): void }) | undefined;
beforeEach(freshStores);
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
  vi.unstubAllGlobals();
});

describe('a second run of the modpack page', () => {
  it.each([
    ['completed', 'Réparer', () => syncResult(), /Synchronisation terminée\./],
    ['completed', 'Synchroniser', () => syncResult(), /Synchronisation terminée\./],
    [
      'failed',
      'Synchroniser',
      () => {
        throw new Error('Un autre téléchargement est en cours');
      },
      /✗ Un autre téléchargement est en cours/,
    ],
  ])('after a run that %s, %s opens its modal on the new run', async (_outcome, action, firstRun, firstEnd) => {
    let runs = 0;
    // The second run's install path is held back, so the run stays before its own start.
    const held: { release?: () => void } = {};
    const resolvePath = (preferredPath: string) =>
      runs < 1 ? preferredPath : new Promise((resolve) => (held.release = () => resolve(preferredPath)));
    const command = () => {
      runs++;
      return runs === 1 ? firstRun() : syncResult();
    };
    host = installFakeHost({
      handlers: {
        detect_platform: () => linuxPlatform,
        app_paths: () => testPaths,
        resolve_modpack_install_path: (args) => resolvePath((args.request as { preferredPath: string }).preferredPath),
        check_disk_space: () => 5 * 1024 ** 3,
        is_minecraft_running: () => false,
        verify_modpack: () => verification(),
        sync_modpack: command,
        repair_modpack: command,
      },
    });
    const text = JSON.stringify(testManifest());
    stubFetch((request) => (request.url.includes('/api/manifest') ? json(200, manifestReply(text)) : json(404, {})));
    render(
      <>
        <ModpackPage />
        <NoticeArea />
      </>,
    );
    const user = userEvent.setup();
    await screen.findByText(/^2 fichier\(s\)/);
    const button = () => screen.getByRole<HTMLButtonElement>('button', { name: action });

    await user.click(button());
    const first = await screen.findByRole('dialog');
    await within(first).findByText(firstEnd);
    await user.click(within(first).getByText('Fermer', { selector: 'footer button' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    await waitFor(() => expect(button().disabled).toBe(false));
    await user.click(button());
    const second = await screen.findByRole('dialog');
    await waitFor(() => expect(held.release).toBeDefined());
    expect(within(second).queryByText(firstEnd)).toBeNull();
    // Still running: nothing closes it.
    expect(within(second).queryAllByRole('button', { name: 'Fermer' })).toEqual([]);
    expect(within(second).getByText('0%')).toBeTruthy();

    act(() => held.release!());
    await within(second).findByText(/Synchronisation terminée\./);
    expect(runs).toBe(2);
  });
});
