import { invokeNative } from './invoke';
import type { UpdateCheckResult } from './answers';

// The launcher's own update, as the host checks and installs it.
export function checkForUpdate(): Promise<UpdateCheckResult> {
  return invokeNative<UpdateCheckResult>('check_for_update');
}

// On success the host restarts the launcher; a refusal rejects with the host's text.
export async function installUpdate(): Promise<void> {
  await invokeNative('install_update_and_restart');
}
