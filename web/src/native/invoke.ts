import { isDesktopHost } from './host';
import { nativeMessages } from './messages';

// The host's refusal as one message: its text unchanged when it is one.
export function nativeErrorMessage(reason: unknown): string {
  if (reason === undefined || reason === null) return nativeMessages.unknownNativeError;
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message || nativeMessages.unknownNativeError;
  try {
    return typeof reason === 'object' ? JSON.stringify(reason) : String(reason);
  } catch {
    return String(reason);
  }
}

export async function invokeNative<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  if (!isDesktopHost()) throw new Error(nativeMessages.desktopOnly);
  const { invoke } = await import('./framework/core');
  try {
    return await invoke<T>(command, args);
  } catch (reason) {
    throw new Error(nativeErrorMessage(reason));
  }
}
