import { describe, expect, it } from 'vitest';
import { defaultSettings } from '../stores/settingsStore';
import { autoRamMb, isRamUserSet } from './memory';

describe('autoRamMb', () => {
  it.each([
    [6000, 4096],
    [8193, 4096],
    [9000, 4500],
    [9001, 4500],
    [16000, 8000],
    [32768, 8192],
  ])('%i MB of system memory gives %i MB', (system, auto) => {
    expect(autoRamMb(system)).toBe(auto);
  });
});

describe('isRamUserSet', () => {
  const java = defaultSettings().java;
  it.each([
    ['defaults, no profile', {}, undefined, false],
    ['defaults, a default profile', {}, { minMemoryMb: 4096, maxMemoryMb: 6144 }, false],
    ['a profile without memory values', {}, {}, false],
    ['the profile maximum at 8192', {}, { minMemoryMb: 4096, maxMemoryMb: 8192 }, true],
    ['the profile minimum at 2048', {}, { minMemoryMb: 2048, maxMemoryMb: 6144 }, true],
    ['memoryUserSet with the default values', { memoryUserSet: true }, { minMemoryMb: 4096, maxMemoryMb: 6144 }, true],
    ['the Java minimum changed', { minMemoryMb: 2048 }, null, true],
    ['the Java maximum changed', { maxMemoryMb: 8192 }, undefined, true],
  ])('%s', (_name, javaPatch, profile, expected) => {
    expect(isRamUserSet({ ...java, ...javaPatch }, profile)).toBe(expected);
  });
});
