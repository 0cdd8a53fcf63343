import { isDesktopHost } from './host';

// Shows window `main` once the page has rendered; in a browser there is nothing to show.
export async function showMainWindow(): Promise<void> {
  if (!isDesktopHost()) return;
  const { currentWindow } = await import('./framework/window');
  await currentWindow.show();
}
