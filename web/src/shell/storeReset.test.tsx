import { cleanup, render, screen } from '@testing-library/react';
import toast from 'react-hot-toast';
import { afterEach, expect, it, vi } from 'vitest';
import { NoticeArea } from '../components/notices';
import { installFakeHost } from '../native/testing/installFakeHost';
import { App } from './App';
import { waitForState } from '../testing/waitForState';

const RESET = 'Vos paramètres étaient illisibles et ont été réinitialisés.';

let host: ReturnType<typeof installFakeHost> | undefined;
afterEach(() => {
  cleanup();
  toast.remove();
  host?.remove();
  host = undefined;
  sessionStorage.clear();
  vi.unstubAllGlobals();
});

// The host answers the first load of a store file it found damaged, set aside and began empty with
// `{ rid, reset: true }`, every later one with the id alone. The page opens its store once per load.
it('a store file begun anew by the host is said once, then the page goes on with the defaults', async () => {
  host = installFakeHost();
  let loads = 0;
  host.handle('plugin:store|load', () => (++loads === 1 ? { rid: 1, reset: true } : 1));
  vi.stubGlobal('fetch', () => new Promise(() => undefined));
  sessionStorage.setItem('ou-splash-shown', '1');

  const first = render(
    <>
      <App />
      <NoticeArea />
    </>,
  );
  expect(await screen.findByText(RESET)).toBeTruthy();
  await waitForState(() => expect(document.querySelector('.login, .app-shell')).not.toBeNull());
  await waitForState(() => expect(host!.windowLog).toEqual(['show', 'show']));
  expect(screen.getAllByText(RESET)).toHaveLength(1);
  first.unmount();
  toast.remove();

  // The same page load, the window's content made again: nothing more to say.
  render(
    <>
      <App />
      <NoticeArea />
    </>,
  );
  await waitForState(() => expect(document.querySelector('.login, .app-shell')).not.toBeNull());
  await waitForState(() => expect(host!.windowLog).toHaveLength(4));
  expect(screen.queryByText(RESET)).toBeNull();
  expect(loads).toBe(1);
});
