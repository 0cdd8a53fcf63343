import { memoryTexts } from '../i18n/settings';

// The modpack size both editing pages size the memory for.
export const PAGE_MOD_COUNT = 177;

export interface RamRecommendation {
  minMb: number;
  recommendedMb: number;
  maxAllowedMb: number;
  presetsGb: number[];
}

export type RamAdviceLevel = 'critical' | 'low' | 'high';
export interface RamAdvice {
  level: RamAdviceLevel;
  message: string;
}

const PRESET_STEPS = [2, 4, 6, 8, 12, 16, 24, 32];

// Half up, also for the ".5" that floating point would otherwise round by its binary value.
const roundHalfUp = (value: number) => Math.floor(value + 0.5);

export function ramRecommendation(totalMemoryMb: number, modCount = 142): RamRecommendation {
  const total = Number.isFinite(totalMemoryMb) && totalMemoryMb > 0 ? totalMemoryMb : 16384;
  const totalGb = total / 1024;
  let fraction: number;
  let cap: number;
  if (modCount <= 50) [fraction, cap] = [0.5, 8];
  else if (modCount <= 150) [fraction, cap] = [0.6, 16];
  else [fraction, cap] = [0.75, 24];
  if (totalGb <= 8) [fraction, cap] = [0.5, Math.min(cap, 6)];
  const recommendedGb = Math.max(4, Math.min(cap, roundHalfUp(totalGb * fraction)));
  const minGb = Math.max(2, Math.min(4, Math.floor(recommendedGb * 0.5)));
  const maxAllowedGb = Math.max(4, Math.min(32, roundHalfUp(totalGb * 0.75)));
  const presetsGb: number[] = [];
  for (const step of PRESET_STEPS) {
    if (step > maxAllowedGb) break;
    presetsGb.push(step);
  }
  if (!presetsGb.includes(recommendedGb)) {
    presetsGb.push(recommendedGb);
    presetsGb.sort((a, b) => a - b);
  }
  return { minMb: minGb * 1024, recommendedMb: recommendedGb * 1024, maxAllowedMb: maxAllowedGb * 1024, presetsGb };
}

export function ramAdvice(chosenGb: number, recommendation: RamRecommendation): RamAdvice | null {
  const min = recommendation.minMb / 1024;
  const rec = recommendation.recommendedMb / 1024;
  if (chosenGb < min) return { level: 'critical', message: memoryTexts.critical(chosenGb, min) };
  if (chosenGb < rec - 2) return { level: 'low', message: memoryTexts.low(chosenGb, rec) };
  if (chosenGb > rec + 4) return { level: 'high', message: memoryTexts.high(rec) };
  return null;
}

export interface MemoryWrite {
  maxMemoryMb?: number;
  minMemoryMb: number;
}

// A minimum above the maximum (-Xms above -Xmx) keeps the JVM from starting: every written minimum
// is capped at the maximum it goes with.
const capped = (minMb: number, maxMb: number) => Math.min(minMb, maxMb);

export const memoryWrites = {
  preset(g: number): MemoryWrite {
    const max = g * 1024;
    return { maxMemoryMb: max, minMemoryMb: capped(Math.max(2048, roundHalfUp(g * 0.5) * 1024), max) };
  },
  slider(t: number): MemoryWrite {
    const max = t * 1024;
    const min = Math.min(Math.max(2048, roundHalfUp(t * 0.5) * 1024), (t - 1) * 1024);
    return { maxMemoryMb: max, minMemoryMb: capped(min, max) };
  },
  typed(x: number): MemoryWrite {
    const max = roundHalfUp(x * 1024);
    return { maxMemoryMb: max, minMemoryMb: capped(Math.max(1024, roundHalfUp(x * 0.5) * 1024), max) };
  },
  minimum(m: number, currentMaxMb: number): MemoryWrite {
    return { minMemoryMb: capped(m * 1024, currentMaxMb) };
  },
};

// The text field takes any number from 1 to 64 GB, fractions included.
export function parseMemoryText(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const value = Number(trimmed);
  if (!Number.isFinite(value) || value < 1 || value > 64) return null;
  return value;
}
