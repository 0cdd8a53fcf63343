import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeBridge, type Handler } from './testing/fakeBridge';

// The store is opened once per page load: each test loads the module afresh.
async function loadModule() {
  vi.resetModules();
  return import('./persistentStore');
}

function storeHandlers(data: Record<string, unknown>): Record<string, Handler> {
  return {
    'plugin:store|load': () => 7,
    'plugin:store|get': ({ key }) => (String(key) in data ? [data[String(key)], true] : [null, false]),
    'plugin:store|set': ({ key, value }) => {
      data[String(key)] = value;
      return null;
    },
  };
}

describe('persistent store', () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
  });
  afterEach(() => {
    delete window.__ORVEX_IPC__;
  });

  it('fails outside the host and never falls back to browser storage', async () => {
    const { readStoreValue, writeStoreValue } = await loadModule();
    await expect(readStoreValue('settings', {})).rejects.toThrow(/stockage sécurisé/i);
    await expect(writeStoreValue('auth', { mode: 'none' })).rejects.toThrow(/stockage sécurisé/i);
    expect(localStorage.length).toBe(0);
    expect(sessionStorage.length).toBe(0);
  });

  it('opens the store file once with a 100 ms auto-save and reads and writes through it', async () => {
    const data: Record<string, unknown> = { profiles: { list: [1] }, auth: null };
    const bridge = installFakeBridge(storeHandlers(data));
    const { openPersistentStore, readStoreValue, writeStoreValue } = await loadModule();
    const [a, b] = [openPersistentStore(), openPersistentStore()];
    expect(a).toBe(b);
    expect(await readStoreValue('profiles', null)).toEqual({ list: [1] });
    expect(await readStoreValue('auth', 'fallback')).toBe('fallback');
    expect(await readStoreValue('missing', 3)).toBe(3);
    await writeStoreValue('settings', { general: { installRoot: '/jeux' } });
    expect(data.settings).toEqual({ general: { installRoot: '/jeux' } });
    const loads = bridge.calls.filter((c) => c.cmd === 'plugin:store|load');
    expect(loads).toEqual([
      { cmd: 'plugin:store|load', args: { path: 'orvex-ulmar-launcher.json', autoSave: 100, defaults: {} } },
    ]);
    expect(bridge.calls.some((c) => c.cmd === 'plugin:store|save')).toBe(false);
    expect(bridge.calls.find((c) => c.cmd === 'plugin:store|set')?.args.rid).toBe(7);
  });

  it('takes the id from the answer that says the host began the file anew, and tells it once', async () => {
    const bridge = installFakeBridge({ ...storeHandlers({}), 'plugin:store|load': () => ({ rid: 9, reset: true }) });
    const { takeStoreResetNotice, writeStoreValue } = await loadModule();
    expect(takeStoreResetNotice()).toBe(false);
    await writeStoreValue('settings', {});
    expect(bridge.calls.find((c) => c.cmd === 'plugin:store|set')?.args.rid).toBe(9);
    expect(takeStoreResetNotice()).toBe(true);
    expect(takeStoreResetNotice()).toBe(false);
  });

  it('keeps a failed opening: every later access fails until reload', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const bridge = installFakeBridge({
      'plugin:store|load': () => {
        throw new Error('fichier illisible');
      },
    });
    const { readStoreValue, writeStoreValue } = await loadModule();
    const message = /Redémarrez le launcher/;
    await expect(readStoreValue('auth', null)).rejects.toThrow(message);
    bridge.handle('plugin:store|load', () => 1);
    await expect(writeStoreValue('auth', {})).rejects.toThrow(message);
    expect(bridge.calls.filter((c) => c.cmd === 'plugin:store|load')).toHaveLength(1);
    expect(String(error.mock.calls[0]?.[0])).toMatch(/^\[Storage\]/);
    expect(localStorage.length).toBe(0);
  });
});
