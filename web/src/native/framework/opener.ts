// Asks the host to open a URL in the system browser; the host checks it against its own rule.
import { invoke } from './core';

export function openUrl(url: string): Promise<void> {
  return invoke<void>('plugin:shell|open', { path: url });
}
