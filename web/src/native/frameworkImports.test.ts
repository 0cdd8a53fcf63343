import { describe, expect, it, vi } from 'vitest';
import { invokeNative } from './invoke';
import { listenNative } from './listen';
import { openExternal } from './externalUrl';
import { readStoreValue } from './persistentStore';
import { showMainWindow } from './window';
import { javaService } from './java';
import { installFakeBridge } from './testing/fakeBridge';

// Records which framework modules get loaded.
const loaded = vi.hoisted(() => [] as string[]);
vi.mock('./framework/core', async (original) => (loaded.push('core'), original()));
vi.mock('./framework/event', async (original) => (loaded.push('event'), original()));
vi.mock('./framework/store', async (original) => (loaded.push('store'), original()));
vi.mock('./framework/opener', async (original) => (loaded.push('opener'), original()));
vi.mock('./framework/window', async (original) => (loaded.push('window'), original()));

describe('framework modules', () => {
  it('are never loaded in a plain browser, and loaded on first use inside the host', async () => {
    vi.spyOn(window, 'open').mockImplementation(() => null);
    await expect(invokeNative('app_paths')).rejects.toThrow();
    (await listenNative('download_progress', () => {}))();
    openExternal('https://discord.gg/x');
    await expect(readStoreValue('settings', null)).rejects.toThrow();
    await showMainWindow();
    await javaService.detectRuntimes('');
    await new Promise((r) => setTimeout(r, 0));
    expect(loaded).toEqual([]);

    installFakeBridge({ app_paths: () => ({}), 'plugin:window|show': () => null });
    await invokeNative('app_paths');
    await showMainWindow();
    expect(loaded).toEqual(expect.arrayContaining(['core', 'window']));
    delete window.__ORVEX_IPC__;
  });
});
