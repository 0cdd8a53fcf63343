import { describe, expect, it } from 'vitest';
import { argumentLines } from './args';
import { memoryWrites, parseMemoryText, ramAdvice, ramRecommendation } from './memory';

describe('ramRecommendation for 177 mods', () => {
  it.each([
    [4096, 2, 4, 4, [2, 4]],
    [6144, 2, 4, 5, [2, 4]],
    [8192, 2, 4, 6, [2, 4, 6]],
    [12288, 4, 9, 9, [2, 4, 6, 8, 9]],
    [16384, 4, 12, 12, [2, 4, 6, 8, 12]],
    [32768, 4, 24, 24, [2, 4, 6, 8, 12, 16, 24]],
    [65536, 4, 24, 32, [2, 4, 6, 8, 12, 16, 24, 32]],
  ])('%d MB → min %d, recommended %d, max %d, presets %j', (total, min, rec, max, presets) => {
    expect(ramRecommendation(total, 177)).toEqual({
      minMb: min * 1024,
      recommendedMb: rec * 1024,
      maxAllowedMb: max * 1024,
      presetsGb: presets,
    });
  });

  it('an unreadable total counts as 16 GB; the default mod count is 142', () => {
    expect(ramRecommendation(Number.NaN, 177)).toEqual(ramRecommendation(16384, 177));
    expect(ramRecommendation(0).recommendedMb).toBe(10 * 1024);
  });
});

describe('ramAdvice on 16 GB', () => {
  const rec = ramRecommendation(16384, 177);
  it.each([
    [4, 'low', '4 GB peut être juste pour un modpack de cette taille. Recommandé : 12 GB pour de bonnes performances.'],
    [
      17,
      'high',
      'Allouer plus de 12 GB offre peu de gains et peut ralentir votre système (garbage collection Java plus long).',
    ],
    [1, 'critical', '1 GB est insuffisant. Minecraft risque de ne pas démarrer. Minimum recommandé : 4 GB.'],
  ])('%d GB → %s', (gb, level, message) => {
    expect(ramAdvice(gb, rec)).toEqual({ level, message });
  });
  it.each([10, 12, 16])('%d GB → none', (gb) => expect(ramAdvice(gb, rec)).toBeNull());
});

describe('memory writes', () => {
  it.each([
    ['preset 2', memoryWrites.preset(2), 2048, 2048],
    ['preset 8', memoryWrites.preset(8), 8192, 4096],
    ['slider 2', memoryWrites.slider(2), 2048, 1024],
    ['slider 12', memoryWrites.slider(12), 12288, 6144],
    ['text 2', memoryWrites.typed(2), 2048, 1024],
    ['text 2.5', memoryWrites.typed(2.5), 2560, 1024],
    ['text 1', memoryWrites.typed(1), 1024, 1024],
    ['minimum at the top under a 1.5 GB maximum', memoryWrites.minimum(2, 1536), undefined, 1536],
    ['minimum 3 under 8 GB', memoryWrites.minimum(3, 8192), undefined, 3072],
  ])('%s', (_name, write, max, min) => {
    expect(write).toEqual(max === undefined ? { minMemoryMb: min } : { maxMemoryMb: max, minMemoryMb: min });
    if (max !== undefined) expect(write.minMemoryMb).toBeLessThanOrEqual(max);
  });

  it.each(['0.5', '65', 'abc', '', '  '])('the text %j is refused', (text) => {
    expect(parseMemoryText(text)).toBeNull();
  });
  it.each([
    ['1', 1],
    ['64', 64],
    [' 2.5 ', 2.5],
  ])('the text %j is %d GB', (text, gb) => expect(parseMemoryText(text)).toBe(gb));
});

it.each([
  ['  -Xss2m \n\n-Dx=1\n   \n', ['-Xss2m', '-Dx=1']],
  // A value may hold spaces: only the line ends an argument.
  ['  -Dorvex.profile=Mon Profil \n\n-Xss4m', ['-Dorvex.profile=Mon Profil', '-Xss4m']],
])('argument lines of %j: one argument a line, trimmed, empty lines dropped', (text, lines) => {
  expect(argumentLines(text)).toEqual(lines);
});
