import { isDesktopHost } from './host';

// Shows window `main` once the page has rendered; in a browser there is nothing to show.
export async function showMainWindow(): Promise<void> {
  if (!isDesktopHost()) return;
  const { currentWindow } = await import('./framework/window');
  await currentWindow.show();
}

export type WindowAction =
  'show' | 'minimize' | 'toggleMaximize' | 'internalToggleMaximize' | 'close' | 'startDragging';

// The host window's own operations; outside the host there is no window to move.
export async function windowAction(action: WindowAction): Promise<void> {
  if (!isDesktopHost()) return;
  const { currentWindow } = await import('./framework/window');
  await currentWindow[action]();
}

// The launcher's version as the host reports it.
export async function appVersion(): Promise<string> {
  const { getVersion } = await import('./framework/app');
  return getVersion();
}
