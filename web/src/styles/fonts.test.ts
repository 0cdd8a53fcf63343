// @vitest-environment node
// Every character of the page's texts is drawn by a font the page ships, in each of its font stacks:
// read from the @font-face rules (their unicode-range and the glyphs of their files) and the stacks
// of the design tokens.
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { woff2Characters } from '../testing/woff2';

const inWeb = (path: string) => fileURLToPath(new URL(`../../${path}`, import.meta.url));
const withoutComments = (css: string) => css.replace(/\/\*[\s\S]*?\*\//g, '');

interface Face {
  family: string;
  file: string;
  // Inclusive code point ranges; none: the whole of Unicode, as for a rule without unicode-range.
  ranges: [number, number][] | null;
  glyphs: Set<number>;
}

function parseRanges(value: string): [number, number][] {
  return value.split(',').map((part) => {
    const [first, last = first] = part.trim().replace(/^U\+/i, '').split('-') as [string, string?];
    return [parseInt(first.replace(/\?/g, '0'), 16), parseInt(last.replace(/\?/g, 'F'), 16)];
  });
}

function shippedFaces(): Face[] {
  const css = withoutComments(readFileSync(inWeb('src/styles/fonts.css'), 'utf8'));
  return [...css.matchAll(/@font-face\s*\{([^}]*)\}/g)].map(([, body = '']) => {
    const family = /font-family:\s*'([^']+)'/.exec(body)?.[1];
    const file = /url\('([^']+\.woff2)'\)/.exec(body)?.[1];
    if (!family || !file) throw new Error(`an @font-face rule without family or woff2 file: ${body}`);
    const range = /unicode-range:\s*([^;]+);/.exec(body)?.[1];
    return {
      family,
      file,
      ranges: range ? parseRanges(range) : null,
      glyphs: woff2Characters(inWeb(`node_modules/${file}`)),
    };
  });
}

function fontStacks(): Map<string, string[]> {
  const css = withoutComments(readFileSync(inWeb('src/styles/tokens.css'), 'utf8'));
  const stacks = new Map<string, string[]>();
  for (const [, name = '', value = ''] of css.matchAll(/(--font-[\w-]+):\s*([^;]+);/g)) {
    // The type scale's sizes (--font-size-*) share the prefix but name no family.
    if (name.startsWith('--font-size-')) continue;
    stacks.set(
      name,
      value.split(',').map((family) => family.trim().replace(/^['"]|['"]$/g, '')),
    );
  }
  return stacks;
}

// Every character of the translation files beyond plain ASCII; variation selectors only choose a
// presentation and draw nothing themselves.
function textCharacters(): number[] {
  const dir = inWeb('src/i18n');
  const found = new Set<number>();
  for (const name of readdirSync(dir).filter((n) => n.endsWith('.ts') && !n.includes('.test.'))) {
    for (const char of readFileSync(`${dir}/${name}`, 'utf8')) {
      const code = char.codePointAt(0)!;
      if (code > 0x7e && !(code >= 0xfe00 && code <= 0xfe0f)) found.add(code);
    }
  }
  return [...found].sort((a, b) => a - b);
}

const show = (code: number) => `${String.fromCodePoint(code)} U+${code.toString(16).toUpperCase().padStart(4, '0')}`;

describe('the page’s fonts', () => {
  const faces = shippedFaces();
  const stacks = fontStacks();
  const characters = textCharacters();

  it('the texts and the stacks are read', () => {
    expect(characters.length).toBeGreaterThan(20);
    expect([...stacks.keys()].sort()).toEqual(['--font-body', '--font-display', '--font-mono', '--font-notice']);
  });

  // As a browser picks a glyph: the stack's families in order, each face of a family whose range
  // holds the character and whose file has it; the first family that is not shipped is a fallback
  // to whatever the machine has, which may be an empty box.
  it.each([...fontStacks().keys()])('%s draws every character of the texts with a shipped font', (stack) => {
    const missing = characters.filter((code) => {
      for (const family of stacks.get(stack)!) {
        const ofFamily = faces.filter((face) => face.family === family);
        if (ofFamily.length === 0) return true;
        const drawn = ofFamily.some(
          (face) =>
            (face.ranges === null || face.ranges.some(([a, b]) => code >= a && code <= b)) && face.glyphs.has(code),
        );
        if (drawn) return false;
      }
      return true;
    });
    expect(missing.map(show)).toEqual([]);
  });
});
