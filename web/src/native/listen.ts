import { isDesktopHost } from './host';

export type Unsubscribe = () => void;

// Calls `handler` with each event's payload; outside the host nothing is subscribed.
export async function listenNative<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unsubscribe> {
  if (!isDesktopHost()) return () => {};
  const { listen } = await import('./framework/event');
  return listen<T>(event, handler);
}
