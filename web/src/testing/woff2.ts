// The characters a WOFF2 font file has a glyph for, from its character map; for the font tests.
import { readFileSync } from 'node:fs';
import { brotliDecompressSync } from 'node:zlib';

// The table tags a WOFF2 directory names by index (WOFF2 5.1), up to the character map's neighbours
// that matter here: any other table only needs its length.
const KNOWN_TAGS = ['cmap', 'head', 'hhea', 'hmtx', 'maxp', 'name', 'OS/2', 'post', 'cvt ', 'fpgm', 'glyf', 'loca'];

export function woff2Characters(path: string): Set<number> {
  const file = readFileSync(path);
  if (file.toString('latin1', 0, 4) !== 'wOF2') throw new Error(`${path} is no WOFF2 file`);
  const tableCount = file.readUInt16BE(12);
  const compressedLength = file.readUInt32BE(20);
  let at = 48;
  const base128 = (): number => {
    let value = 0;
    for (let i = 0; i < 5; i++) {
      const byte = file[at++]!;
      value = value * 128 + (byte & 0x7f);
      if ((byte & 0x80) === 0) return value;
    }
    throw new Error(`${path}: bad UIntBase128`);
  };
  let offset = 0;
  let cmap: { offset: number; length: number } | undefined;
  for (let i = 0; i < tableCount; i++) {
    const flags = file[at++]!;
    const index = flags & 0x3f;
    let tag = KNOWN_TAGS[index] ?? '';
    if (index === 63) {
      tag = file.toString('latin1', at, at + 4);
      at += 4;
    }
    const version = flags >> 6;
    const original = base128();
    // glyf and loca are transformed unless version 3; any other table only with a non-zero version.
    const transformed = tag === 'glyf' || tag === 'loca' ? version !== 3 : version !== 0;
    const length = transformed ? base128() : original;
    if (tag === 'cmap') cmap = { offset, length };
    offset += length;
  }
  if (!cmap) throw new Error(`${path} has no character map`);
  const tables = brotliDecompressSync(file.subarray(at, at + compressedLength));
  return characterMap(tables.subarray(cmap.offset, cmap.offset + cmap.length));
}

// Formats 4 and 12 of the character map (the Unicode subtables of these fonts); glyph 0 is no glyph.
function characterMap(table: Buffer): Set<number> {
  const found = new Set<number>();
  const subtables = table.readUInt16BE(2);
  for (let i = 0; i < subtables; i++) {
    const start = table.readUInt32BE(8 + i * 8);
    const format = table.readUInt16BE(start);
    if (format === 12) {
      const groups = table.readUInt32BE(start + 12);
      for (let g = 0; g < groups; g++) {
        const first = table.readUInt32BE(start + 16 + g * 12);
        const last = table.readUInt32BE(start + 20 + g * 12);
        const glyph = table.readUInt32BE(start + 24 + g * 12);
        for (let c = first; c <= last; c++) if (glyph + (c - first) !== 0) found.add(c);
      }
    } else if (format === 4) {
      const segments = table.readUInt16BE(start + 6) / 2;
      const ends = start + 14;
      const starts = ends + segments * 2 + 2;
      const deltas = starts + segments * 2;
      const rangeOffsets = deltas + segments * 2;
      for (let s = 0; s < segments; s++) {
        const last = table.readUInt16BE(ends + s * 2);
        const first = table.readUInt16BE(starts + s * 2);
        const delta = table.readInt16BE(deltas + s * 2);
        const rangeOffset = table.readUInt16BE(rangeOffsets + s * 2);
        for (let c = first; c <= last && c !== 0xffff; c++) {
          let glyph = 0;
          if (rangeOffset === 0) glyph = (c + delta) & 0xffff;
          else {
            const raw = table.readUInt16BE(rangeOffsets + s * 2 + rangeOffset + (c - first) * 2);
            glyph = raw === 0 ? 0 : (raw + delta) & 0xffff;
          }
          if (glyph !== 0) found.add(c);
        }
      }
    }
  }
  return found;
}
