import { errorText } from '../lib/errorText';
import { isDesktopHost } from './host';
import { nativeMessages } from './messages';

// A host command by name. Only the typed services of this folder call it; a refusal rejects with the
// host's text unchanged when it is one.
export async function invokeNative<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  if (!isDesktopHost()) throw new Error(nativeMessages.desktopOnly);
  const { invoke } = await import('./framework/core');
  try {
    return await invoke<T>(command, args);
  } catch (reason) {
    throw new Error(errorText(reason, nativeMessages.unknownNativeError));
  }
}
