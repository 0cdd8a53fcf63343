// Host events: the subscription is announced to the host, and payloads arrive through the bridge's
// `dispatch` as window events (see ../host.ts).
import { HOST_EVENT_NAME, type HostEventDetail } from '../host';
import { invoke } from './core';

export type UnlistenFn = () => void;

export async function listen<T>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  const eventId = await invoke<number>('plugin:event|listen', { event });
  const onEvent = (e: Event) => {
    const detail = (e as CustomEvent<HostEventDetail>).detail;
    if (detail && detail.event === event) handler(detail.payload as T);
  };
  window.addEventListener(HOST_EVENT_NAME, onEvent);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    window.removeEventListener(HOST_EVENT_NAME, onEvent);
    void invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}
