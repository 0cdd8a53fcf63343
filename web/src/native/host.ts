// The bridge object that the launcher injects at document start in its own window.
//
// Contract with the host:
// - `invoke(cmd, args)` returns a promise of the command's JSON answer; a refusal rejects, normally with
//   an Error whose message is the host's text.
// - `dispatch(event, payload)` is called by the host for every event; it re-emits it on `window` as a
//   `CustomEvent` named `HOST_EVENT_NAME` whose `detail` is `{ event, payload }`, which is what
//   `listenNative` listens to.

export const HOST_EVENT_NAME = 'orvex:native-event';

export interface HostEventDetail {
  event: string;
  payload: unknown;
}

export interface OrvexIpc {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  dispatch(event: string, payload: unknown): void;
}

declare global {
  interface Window {
    __ORVEX_IPC__?: OrvexIpc;
  }
}

export function hostBridge(): OrvexIpc | undefined {
  if (typeof window === 'undefined') return undefined;
  const ipc = window.__ORVEX_IPC__;
  return ipc && typeof ipc.invoke === 'function' ? ipc : undefined;
}

// Asked at every call: the bridge is the host's, and a page opened in a browser never has it.
export function isDesktopHost(): boolean {
  return hostBridge() !== undefined;
}
