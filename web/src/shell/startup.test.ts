import { act, cleanup, render } from '@testing-library/react';
import { createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '../native/testing/installFakeHost';
import { actAsync } from '../testing/actAsync';
import { freshStores } from '../testing/resetStores';
import { App } from './App';
import { hydrateStores, startBeforeFirstRender } from './startup';
import { waitForState } from '../testing/waitForState';

let host: ReturnType<typeof installFakeHost> | undefined;
beforeEach(() => {
  freshStores();
  sessionStorage.clear();
});
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
  vi.unstubAllGlobals();
});

const reads = (key: string) => host!.calls.filter((c) => c.cmd === 'plugin:store|get' && c.args.key === key).length;

// The order matters: the page's store handle lives for the whole file, as it does for a page load.
describe('the page start', () => {
  it('outside the host asks for nothing and leaves the store unopened', async () => {
    await startBeforeFirstRender();
    host = installFakeHost({ file: { settings: { general: { language: 'en' } } } });
    expect(host.calls).toEqual([]);
    // Had the start opened the store outside the host, that failure would be kept for the page.
    await Promise.all(hydrateStores());
    expect(reads('settings')).toBe(1);
  });

  it('inside the host reads the store file with no render at all, and App then joins that reading', async () => {
    host = installFakeHost({ file: { settings: { general: { language: 'en' } } } });
    vi.stubGlobal('fetch', () => new Promise(() => undefined));
    await startBeforeFirstRender();
    await waitForState(() => expect(['settings', 'profiles', 'auth', 'ou_accounts'].map(reads)).toEqual([1, 1, 1, 1]));
    expect(host.windowLog).toEqual([]);

    render(createElement(App));
    await waitForState(() => expect(host!.windowLog).toEqual(['show', 'show']));
    await actAsync();
    expect(['settings', 'profiles', 'auth', 'ou_accounts'].map(reads)).toEqual([1, 1, 1, 1]);
    // App starts loading the router and the sign-in page as soon as it renders; on a busy machine
    // that load can outlast the test, and the file's environment must not be torn down under it.
    await act(async () => {
      await import('./RoutedApp');
    });
  });
});
