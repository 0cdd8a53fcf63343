import { settingsTexts } from '../i18n/settings';
import type { DetectedJavaRuntime } from '../native';

// The Java 21 runtimes that exist, for the pages' lists.
export function usableRuntimes(runtimes: readonly DetectedJavaRuntime[]): DetectedJavaRuntime[] {
  return runtimes.filter((r) => r.exists && r.major === 21);
}

export function runtimeOption(r: DetectedJavaRuntime): string {
  return `${r.version}${r.recommended ? ` ${settingsTexts.recommended}` : ''} — ${r.path}`;
}
