import { act, cleanup, render, renderHook, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, stubFetch } from '../api/testing/fetchStub';
import type { PlatformInfo } from '../native';
import type { FakeHost } from '../native/testing/fakeHost';
import { installFakeHost } from '../native/testing/installFakeHost';
import { useModpackStore } from '../stores/modpackStore';
import { useSettingsStore } from '../stores/settingsStore';
import { freshStores } from '../testing/resetStores';
import { SyncModal } from './SyncModal';
import { linuxPlatform, manifestReply, syncResult, testManifest, testPaths, verification } from './testing';
import { useModpack } from './useModpack';

type Host = FakeHost & { remove(): void };
let host: Host | undefined;

beforeEach(() => {
  freshStores();
});
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
  vi.unstubAllGlobals();
});

// The served manifest carries what a parse-and-write would change: 1.0, an integer above 2^53, an escape.
const manifestText = JSON.stringify(testManifest()).replace(
  /}$/,
  ',"extra":{"ratio":1.0,"big":9007199254740993,"text":"\\u00e9"}}',
);

function hostWith(handlers: Record<string, (args: Record<string, unknown>) => unknown> = {}): Host {
  host = installFakeHost({
    handlers: {
      app_paths: () => testPaths,
      resolve_modpack_install_path: (args) => (args.request as { preferredPath: string }).preferredPath,
      sync_modpack: () => syncResult(),
      repair_modpack: () => syncResult({ downloadedFiles: 1 }),
      verify_modpack: () => verification(),
      ...handlers,
    },
  });
  return host;
}

const backendServes = (text: string) =>
  stubFetch((request) => (request.url.includes('/api/manifest') ? json(200, manifestReply(text)) : json(404, {})));
const backendRefuses = () => stubFetch(() => 'refuse');

function mounted(platform: PlatformInfo | null = linuxPlatform) {
  return renderHook(({ p }) => useModpack(p), { initialProps: { p: platform } });
}

const sent = (cmd: string) =>
  host!.calls.filter((c) => c.cmd === cmd).map((c) => (c.args.request as { manifestRaw: string }).manifestRaw);

describe('useModpack', () => {
  it('sync, verify and repair carry the manifest text as served, byte for byte', async () => {
    hostWith();
    backendServes(manifestText);
    const { result } = mounted();
    await waitFor(() => expect(useModpackStore.getState().installPath).not.toBeNull());
    await act(() => result.current.sync());
    await act(() => result.current.verify());
    await act(() => result.current.repair());
    expect(sent('sync_modpack')).toEqual([manifestText]);
    expect(sent('verify_modpack')).toEqual([manifestText]);
    expect(sent('repair_modpack')).toEqual([manifestText]);
    expect(manifestText).toContain('"ratio":1.0,"big":9007199254740993,"text":"\\u00e9"');
  });

  it('a refused backend gives the cached copy, whose text passes unchanged', async () => {
    const cachedRaw = manifestText.replace('1.0', '2.50');
    hostWith({
      load_cached_signed_manifest: () => ({
        manifest: JSON.parse(cachedRaw) as unknown,
        manifestRaw: cachedRaw,
        platform: 'linux-x64',
        cachedAt: '2026-03-14T09:20:11Z',
      }),
    });
    backendRefuses();
    const { result } = mounted();
    let loaded: Awaited<ReturnType<typeof result.current.refreshManifest>> = null;
    await act(async () => {
      loaded = await result.current.refreshManifest();
    });
    expect(loaded).toMatchObject({ source: 'cache', cachedAt: '2026-03-14T09:20:11Z', manifestRaw: cachedRaw });
    expect(host!.calls.find((c) => c.cmd === 'load_cached_signed_manifest')?.args).toEqual({ platform: 'linux-x64' });
    await act(() => result.current.sync());
    expect(sent('sync_modpack')).toEqual([cachedRaw]);
  });

  it('without a platform key the host is never asked for its cached copy', async () => {
    hostWith({ load_cached_signed_manifest: () => ({}) });
    backendRefuses();
    const { result } = mounted({ ...linuxPlatform, platform: '' });
    await act(async () => {
      await expect(result.current.refreshManifest()).rejects.toThrow('Impossible de contacter le serveur Orvex Ulmar');
    });
    expect(host!.calls.map((c) => c.cmd)).not.toContain('load_cached_signed_manifest');
  });

  it('an install root changed during the resolution is refused with its text', async () => {
    let finish: (path: string) => void = () => undefined;
    hostWith({ resolve_modpack_install_path: () => new Promise<string>((resolve) => (finish = resolve)) });
    backendServes(manifestText);
    useModpackStore.setState({ manifest: testManifest() });
    const { result: live } = mounted();
    let done: Promise<unknown> = Promise.resolve();
    act(() => {
      done = live.current.refreshManifest();
    });
    await waitFor(() => expect(host!.calls.map((c) => c.cmd)).toContain('resolve_modpack_install_path'));
    useSettingsStore.setState((s) => ({
      settings: { ...s.settings, general: { ...s.settings.general, installRoot: '/elsewhere' } },
    }));
    await act(async () => {
      finish('/data/modpacks/orvex-ulmar/current');
      await done;
    });
    expect(useModpackStore.getState().error).toBe(
      "Dossier du modpack indisponible : Le dossier d'installation a changé pendant sa résolution",
    );
    expect(useModpackStore.getState().installPath).toBeNull();
  });

  it('a failed resolution keeps the manifest and records why, marking the store failed', async () => {
    hostWith({
      resolve_modpack_install_path: () => {
        throw new Error('Chemin hors des dossiers autorisés');
      },
    });
    backendServes(manifestText);
    mounted();
    await waitFor(() =>
      expect(useModpackStore.getState().error).toBe(
        'Dossier du modpack indisponible : Chemin hors des dossiers autorisés',
      ),
    );
    expect(useModpackStore.getState()).toMatchObject({
      manifest: { id: 'orvex-ulmar' },
      status: 'failed',
      installPath: null,
    });
  });

  it('a path kept for the same pack survives a failed resolution; a new pack does not inherit it', async () => {
    let refuse = true;
    hostWith({
      resolve_modpack_install_path: () => {
        if (refuse) throw new Error('refusé');
        return '/x';
      },
    });
    backendServes(manifestText);
    useModpackStore.setState({ manifest: testManifest(), installPath: '/kept' });
    const { result } = mounted();
    await act(() => result.current.refreshManifest());
    expect(useModpackStore.getState().installPath).toBe('/kept');
    useModpackStore.setState({ manifest: testManifest({ id: 'other', slug: 'other' }), installPath: '/other' });
    await act(() => result.current.refreshManifest());
    expect(useModpackStore.getState().installPath).toBeNull();
    refuse = false;
    await act(() => result.current.refreshManifest());
    expect(useModpackStore.getState()).toMatchObject({ installPath: '/x', error: null });
  });

  it('with no manifest from anywhere the sync fails into the store, and SyncModal ends on ✗', async () => {
    hostWith({
      load_cached_signed_manifest: () => {
        throw new Error('Aucun manifest signé en cache pour cette plateforme');
      },
    });
    backendRefuses();
    // A manifest shown from earlier: the page does not load one on entry, the sync's own load fails.
    useModpackStore.setState({ manifest: testManifest() });
    const onClose = vi.fn();
    render(<SyncModal open onClose={onClose} />);
    expect(screen.queryByRole('button', { name: 'Fermer' })).toBeNull();
    const { result } = mounted();
    await act(async () => {
      await expect(result.current.sync()).rejects.toThrow('Aucun manifest signé en cache');
    });
    expect(screen.getByText(/✗/).textContent).toBe('✗ Aucun manifest signé en cache pour cette plateforme');
    screen.getByText('Fermer', { selector: 'footer button' }).click();
    expect(onClose).toHaveBeenCalled();
    expect(host!.calls.map((c) => c.cmd)).not.toContain('sync_modpack');
  });

  it('a failed host command leaves the store failed with its text; a success completes it', async () => {
    hostWith({
      sync_modpack: () => {
        throw new Error('Un autre téléchargement est en cours');
      },
    });
    backendServes(manifestText);
    const { result } = mounted();
    await act(async () => {
      await expect(result.current.sync()).rejects.toThrow('Un autre téléchargement est en cours');
    });
    expect(useModpackStore.getState()).toMatchObject({
      status: 'failed',
      error: 'Un autre téléchargement est en cours',
    });
    await act(() => result.current.repair());
    expect(useModpackStore.getState()).toMatchObject({
      status: 'completed',
      error: null,
      lastSync: { downloadedFiles: 1 },
    });
  });

  it('actions fail without a platform; verify records the result and the path', async () => {
    hostWith();
    backendServes(manifestText);
    const { result, rerender } = mounted(null);
    await expect(result.current.sync()).rejects.toThrow('Plateforme indisponible');
    await expect(result.current.verify()).rejects.toThrow('Plateforme indisponible');
    expect(await result.current.refreshManifest()).toBeNull();
    rerender({ p: linuxPlatform });
    await act(() => result.current.verify());
    expect(useModpackStore.getState()).toMatchObject({
      verification: { valid: true },
      installPath: '/data/modpacks/orvex-ulmar/current',
    });
  });

  it('a failed first load is recorded with the host’s text', async () => {
    hostWith({
      load_cached_signed_manifest: () => {
        throw new Error('Cache illisible');
      },
    });
    backendRefuses();
    mounted();
    await waitFor(() =>
      expect(useModpackStore.getState()).toMatchObject({ error: 'Cache illisible', status: 'failed' }),
    );
  });
});
