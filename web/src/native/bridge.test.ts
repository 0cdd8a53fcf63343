import { afterEach, describe, expect, it, vi } from 'vitest';
import { isDesktopHost } from './host';
import { errorText } from '../lib/errorText';
import { invokeNative } from './invoke';
import { nativeMessages } from './messages';
import { listenNative } from './listen';
import { gameService } from './game';
import { installFakeBridge } from './testing/fakeBridge';

const desktopOnly = 'Cette action native nécessite l’application desktop Orvex Ulmar.';

afterEach(() => {
  delete window.__ORVEX_IPC__;
});

describe('host presence', () => {
  it('is asked at every call', () => {
    expect(isDesktopHost()).toBe(false);
    const bridge = installFakeBridge();
    expect(isDesktopHost()).toBe(true);
    bridge.remove();
    expect(isDesktopHost()).toBe(false);
  });
});

describe('invokeNative', () => {
  it('refuses outside the host without trying the call', async () => {
    await expect(invokeNative('app_paths')).rejects.toThrow(desktopOnly);
  });

  it('passes the command name and arguments and returns the answer', async () => {
    const bridge = installFakeBridge({ check_disk_space: () => ({ available: 42 }) });
    expect(await invokeNative('check_disk_space', { path: '/games' })).toEqual({ available: 42 });
    expect(bridge.calls).toEqual([{ cmd: 'check_disk_space', args: { path: '/games' } }]);
  });

  it('carries the host refusal text unchanged', async () => {
    installFakeBridge();
    await expect(invokeNative('download_modpack_parallel')).rejects.toThrow(
      'Command download_modpack_parallel not allowed by ACL',
    );
  });

  const refusals: { name: string; reason: unknown; message: string }[] = [
    { name: 'text', reason: 'Espace disque insuffisant', message: 'Espace disque insuffisant' },
    // An empty text says nothing: a notice of it would be an empty box.
    { name: 'empty text', reason: '', message: 'Erreur native inconnue' },
    { name: 'error', reason: new Error('Échec « réseau »'), message: 'Échec « réseau »' },
    { name: 'missing value', reason: undefined, message: 'Erreur native inconnue' },
    { name: 'null', reason: null, message: 'Erreur native inconnue' },
    { name: 'object', reason: { code: 3 }, message: '{"code":3}' },
    { name: 'number', reason: 7, message: '7' },
  ];
  it.each(refusals)('turns a $name refusal into one message', async ({ reason, message }) => {
    expect(errorText(reason, nativeMessages.unknownNativeError)).toBe(message);
    installFakeBridge({
      cmd: () => {
        throw reason;
      },
    });
    await expect(invokeNative('cmd')).rejects.toThrow(new Error(message));
  });
});

describe('listenNative', () => {
  it('subscribes nothing outside the host', async () => {
    const unlisten = await listenNative('download_progress', () => {});
    expect(() => unlisten()).not.toThrow();
  });

  it('hands each payload of its event alone to the handler until unsubscribed', async () => {
    const bridge = installFakeBridge({ 'plugin:event|listen': () => 5, 'plugin:event|unlisten': () => null });
    const seen: unknown[] = [];
    const unlisten = await listenNative('download_progress', (p) => seen.push(p));
    const odd = { fileName: '</script>"\'\u2028.jar', percentage: 12.5 };
    bridge.emit('download_progress', odd);
    bridge.emit('launcher_error', { message: 'autre' });
    unlisten();
    bridge.emit('download_progress', { fileName: 'late' });
    expect(seen).toEqual([odd]);
    expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['plugin:event|listen', { event: 'download_progress' }],
      ['plugin:event|unlisten', { event: 'download_progress', eventId: 5 }],
    ]);
  });
});

describe('gameService', () => {
  it('asks with a text prompt when the folder dialog is unavailable', async () => {
    const prompt = vi.spyOn(window, 'prompt').mockReturnValueOnce('/home/p/jeux').mockReturnValueOnce('');
    expect(await gameService.pickDirectory()).toBe('/home/p/jeux');
    expect(await gameService.pickDirectory()).toBeNull();
    expect(prompt).toHaveBeenCalledWith('Entrez un chemin de dossier', '');
  });

  it('returns the chosen folder or null from the host dialog', async () => {
    const prompt = vi.spyOn(window, 'prompt');
    installFakeBridge({ pick_directory: () => null });
    expect(await gameService.pickDirectory()).toBeNull();
    expect(prompt).not.toHaveBeenCalled();
  });

  it('lets launch failures propagate', async () => {
    await expect(gameService.isMinecraftRunning()).rejects.toThrow(desktopOnly);
  });
});
