import type { LaunchProfile } from '../native';
import type { JavaSettings } from '../stores/settingsStore';

// The memory a new profile and the Java settings start with.
export const DEFAULT_MIN_MEMORY_MB = 4096;
export const DEFAULT_MAX_MEMORY_MB = 6144;
// The bounds of what the host allocates by itself.
export const AUTO_MIN_MEMORY_MB = 4096;
export const AUTO_MAX_MEMORY_MB = 8192;

// What the host allocates when the player has not sized the memory: half the machine, within bounds.
export function autoRamMb(systemMemoryMb: number): number {
  return Math.min(AUTO_MAX_MEMORY_MB, Math.max(AUTO_MIN_MEMORY_MB, Math.floor(systemMemoryMb / 2)));
}

type ProfileMemory =
  Pick<LaunchProfile, 'minMemoryMb' | 'maxMemoryMb'> | Partial<Pick<LaunchProfile, 'minMemoryMb' | 'maxMemoryMb'>>;
type JavaMemory = Pick<JavaSettings, 'memoryUserSet' | 'minMemoryMb' | 'maxMemoryMb'>;

const present = (value: number | null | undefined): value is number => value !== null && value !== undefined;

// Whether the player sized the memory, in the selected profile or in the Java settings.
export function isRamUserSet(java: JavaMemory, profile?: ProfileMemory | null): boolean {
  if (profile) {
    if (present(profile.minMemoryMb) && profile.minMemoryMb !== DEFAULT_MIN_MEMORY_MB) return true;
    if (present(profile.maxMemoryMb) && profile.maxMemoryMb !== DEFAULT_MAX_MEMORY_MB) return true;
  }
  return (
    java.memoryUserSet === true ||
    java.minMemoryMb !== DEFAULT_MIN_MEMORY_MB ||
    java.maxMemoryMb !== DEFAULT_MAX_MEMORY_MB
  );
}
