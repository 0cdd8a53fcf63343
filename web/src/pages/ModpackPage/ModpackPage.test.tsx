import { act, cleanup, render, screen, waitFor, within } from '@testing-library/react';
import { Profiler } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, stubFetch } from '../../api/testing/fetchStub';
import { NoticeArea } from '../../components/notices';
import type { DownloadProgress, ModpackManifest } from '../../native';
import type { FakeHost } from '../../native/testing/fakeHost';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { linuxPlatform, manifestReply, syncResult, testManifest, testPaths, verification } from '../../modpack/testing';
import { useModpackStore } from '../../stores/modpackStore';
import { actAsync } from '../../testing/actAsync';
import { freshStores } from '../../testing/resetStores';
import ModpackPage from './index';

// The page's own renders, counted through its header, which renders each time the page does.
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

let host: (FakeHost & { remove(): void }) | undefined;

beforeEach(freshStores);
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
  vi.unstubAllGlobals();
});

function withMods(count: number): ModpackManifest {
  const files = Array.from({ length: count }, (_, i) => ({
    path: `mods/mod${i}-1.0.${i}.jar`,
    sha256: 'c'.repeat(64),
    size: 2048,
    url: `https://cdn.orvex.test/p/${i}.jar`,
    platforms: null,
  }));
  return testManifest({ files: [...files, { ...files[0]!, path: 'config/a.toml' }] });
}

function open(manifest: ModpackManifest, handlers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  host = installFakeHost({
    handlers: {
      detect_platform: () => linuxPlatform,
      app_paths: () => testPaths,
      resolve_modpack_install_path: (args) => (args.request as { preferredPath: string }).preferredPath,
      check_disk_space: () => 5 * 1024 ** 3,
      is_minecraft_running: () => false,
      verify_modpack: () => verification(),
      sync_modpack: () => syncResult(),
      repair_modpack: () => syncResult({ downloadedFiles: 2 }),
      ...handlers,
    },
  });
  const text = JSON.stringify(manifest);
  stubFetch((request) => (request.url.includes('/api/manifest') ? json(200, manifestReply(text)) : json(404, {})));
  return render(
    <>
      <ModpackPage />
      <NoticeArea />
    </>,
  );
}

const buttons = () =>
  ['Rafraîchir', 'Vérifier', 'Réparer', 'Synchroniser'].map((name) =>
    screen.getByRole<HTMLButtonElement>('button', { name }),
  );

describe('ModpackPage', () => {
  it('lists 80 of 81 mods and counts the one left out; config files are no rows', async () => {
    open(withMods(81));
    await screen.findByText('82 fichier(s) · 164.00 Ko · Minecraft 1.20.1 · Forge 47.3.0 · Delta updates activés.');
    const table = screen.getByRole('table');
    expect(within(table).getAllByRole('row')).toHaveLength(1 + 80);
    expect(screen.getByText('1 fichier(s) supplémentaire(s) masqué(s).')).toBeTruthy();
    expect(screen.getByText('Mods installés').closest('.stat-tile')!.textContent).toBe('Mods installés81');
    expect(within(table).getByText('mod0')).toBeTruthy();
    expect(within(table).queryByText('a.toml')).toBeNull();
  });

  it('keeps all four buttons off while an action runs', async () => {
    let answer: (value: unknown) => void = () => undefined;
    open(testManifest(), { verify_modpack: () => new Promise((resolve) => (answer = resolve)) });
    await screen.findByText(/^2 fichier\(s\)/);
    await waitFor(() => expect(buttons().every((b) => !b.disabled)).toBe(true));
    act(() => buttons()[1]!.click());
    await waitFor(() => expect(host!.calls.map((c) => c.cmd)).toContain('verify_modpack'));
    expect(buttons().map((b) => b.disabled)).toEqual([true, true, true, true]);
    await actAsync(() => answer(verification({ stale: ['mods/old.jar'] })));
    await screen.findByText(
      'Installation jouable — 1 ancien(s) fichier(s) nettoyable(s) à la prochaine synchronisation.',
    );
    expect(buttons().map((b) => b.disabled)).toEqual([false, false, false, false]);
  });

  it('a verification with no answer reads as zero missing and zero corrupted', async () => {
    open(testManifest(), { verify_modpack: () => null });
    await screen.findByText(/^2 fichier\(s\)/);
    act(() => buttons()[1]!.click());
    await screen.findByText('0 manquant(s) · 0 corrompu(s)');
  });

  it('shows the states of the last verification and the log lines', async () => {
    open(testManifest(), {
      verify_modpack: () => verification({ valid: false, corrupted: ['mods/jei-1.20.1-forge-15.2.0.27.jar'] }),
    });
    await screen.findByText(/^2 fichier\(s\)/);
    act(() => buttons()[1]!.click());
    await screen.findByText('0 manquant(s) · 1 corrompu(s)');
    expect(within(screen.getByRole('table')).getByText('Modifié')).toBeTruthy();
    const console = document.querySelector('.modpack-console')!;
    await waitFor(() => expect(console.textContent).toContain('[DISK] [INFO] 5.00 Go libres'));
    expect(console.textContent).toContain('[INIT] [INFO] Manifest v1.4.2');
    expect(console.textContent).toContain('[VER ] [KO] 0 manquant(s) · 1 corrompu(s) · 0 ancien(s) nettoyable(s)');
  });

  it('a running game stops the sync before the modal opens; a failed check lets it run', async () => {
    let running: unknown = true;
    open(testManifest(), {
      is_minecraft_running: () => {
        if (running instanceof Error) throw running;
        return running;
      },
    });
    await screen.findByText(/^2 fichier\(s\)/);
    act(() => buttons()[3]!.click());
    await screen.findByText(
      'Minecraft est encore en cours d’exécution. Fermez complètement le jeu avant de modifier le modpack.',
    );
    expect(screen.queryByRole('dialog')).toBeNull();
    running = new Error('command is_minecraft_running not found');
    act(() => buttons()[3]!.click());
    await screen.findByText('Sync terminé · 3 téléchargés, 5 ignorés.');
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText(/Synchronisation terminée\./)).toBeTruthy();
    expect(document.querySelector('.modpack-console')!.textContent).toContain(
      '[LAST] [OK] 3 téléchargé(s), 5 ignoré(s), 1 supprimé(s).',
    );
  });

  it('progress events re-render the progress block, never the page (10 a second for 3 s)', async () => {
    let blockCommits = 0;
    open(testManifest());
    cleanup();
    render(
      <Profiler id="page" onRender={() => void blockCommits++}>
        <ModpackPage />
      </Profiler>,
    );
    await screen.findByText(/^2 fichier\(s\)/);
    const progress = (percentage: number): DownloadProgress => ({
      currentFile: 'mods/a.jar',
      percentage,
      downloaded: percentage,
      total: 100,
      speed: 1048576,
      elapsed: 1,
      remaining: 30,
      completedFiles: 0,
      totalFiles: 3,
      status: 'downloading',
    });
    act(() => useModpackStore.getState().setProgress(progress(0)));
    await waitFor(() => expect(document.querySelector('[data-page="modpack"] [role="progressbar"]')).not.toBeNull());
    const before = blockCommits;
    const pageBefore = headerRenders.count;
    vi.useFakeTimers();
    for (let i = 1; i <= 30; i++) {
      act(() => useModpackStore.getState().setProgress(progress(i * 3)));
      vi.advanceTimersByTime(100);
    }
    vi.useRealTimers();
    expect(blockCommits - before).toBe(30);
    expect(document.querySelector('[role="progressbar"]')!.getAttribute('aria-valuenow')).toBe('90');
    expect(headerRenders.count - pageBefore).toBe(0);
  });
});
