// Command invocation through the host bridge. Imported on demand, only inside the host.
import { hostBridge } from '../host';
import { nativeMessages } from '../messages';

export function invoke<T = unknown>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const ipc = hostBridge();
  if (!ipc) return Promise.reject(new Error(nativeMessages.desktopOnly));
  return ipc.invoke(cmd, args ?? {}) as Promise<T>;
}
