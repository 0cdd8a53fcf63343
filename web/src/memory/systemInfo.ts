import { isDesktopHost, systemInfo, type SystemInfo } from '../native';

export const FALLBACK_SYSTEM_INFO: SystemInfo = {
  totalMemoryMb: 16384,
  availableMemoryMb: 8192,
  cpuCount: 4,
  cpuName: 'CPU inconnu',
  osName: 'unknown',
  osVersion: 'unknown',
};

const whole = (value: unknown, min: number, fallback: number) =>
  typeof value === 'number' && Number.isFinite(value) ? Math.max(min, Math.floor(value)) : fallback;
const text = (value: unknown, fallback: string) => (typeof value === 'string' && value !== '' ? value : fallback);

function normalise(raw: Partial<SystemInfo> | null | undefined): SystemInfo {
  const f = FALLBACK_SYSTEM_INFO;
  return {
    totalMemoryMb: whole(raw?.totalMemoryMb, 0, f.totalMemoryMb),
    availableMemoryMb: whole(raw?.availableMemoryMb, 0, f.availableMemoryMb),
    cpuCount: whole(raw?.cpuCount, 1, f.cpuCount),
    cpuName: text(raw?.cpuName, f.cpuName),
    osName: text(raw?.osName, f.osName),
    osVersion: text(raw?.osVersion, f.osVersion),
  };
}

// One reading per page load; a failed one stays the fallback until the page is reloaded.
let reading: Promise<SystemInfo> | undefined;

export function readSystemInfo(): Promise<SystemInfo> {
  reading ??= isDesktopHost()
    ? systemInfo().then(normalise, () => ({ ...FALLBACK_SYSTEM_INFO }))
    : Promise.resolve({ ...FALLBACK_SYSTEM_INFO });
  return reading;
}

export function resetSystemInfoForTests(): void {
  reading = undefined;
}
