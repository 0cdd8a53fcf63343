import { invokeNative } from './invoke';
import type { DetailedSystemInfo, SystemInfo } from './answers';

// The machine as the host reads it.
export function systemInfo(): Promise<SystemInfo> {
  return invokeNative<SystemInfo>('system_info');
}

export function detailedSystemInfo(): Promise<DetailedSystemInfo> {
  return invokeNative<DetailedSystemInfo>('get_detailed_system_info');
}
