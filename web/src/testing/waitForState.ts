import { vi } from 'vitest';

// findBy…, waitFor and waitForState wait for a state; their bound only stops a case that never gets
// there, so it is generous enough for a loaded machine. vi.waitFor's own default is one second.
export const STATE_WAIT_MS = 10_000;

// vi.waitFor, which keeps to real time under fake timers, with the bound above.
export function waitForState<T>(check: () => T | Promise<T>): Promise<T> {
  return vi.waitFor(check, { timeout: STATE_WAIT_MS });
}
