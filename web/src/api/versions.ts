// Launcher and modpack versions: "2.0.10", "2.0.10-beta", "2.0.10+build.5".
//
// Parts are compared as digit strings, never as numbers: a number loses its order above 2^53, and the
// host, which reads parts as 64-bit integers, would disagree. Like the host, a part above 2^64 - 1 makes
// the text unparseable.

const MAX_U64 = '18446744073709551615';

function parts(version: string): string[] | null {
  const core = version.split('+')[0]!.split('-')[0]!;
  const out: string[] = [];
  for (const part of core.split('.')) {
    if (!/^\d+$/.test(part)) return null;
    const digits = part.replace(/^0+(?=\d)/, '');
    if (digits.length > MAX_U64.length || (digits.length === MAX_U64.length && digits > MAX_U64)) return null;
    out.push(digits);
  }
  return out;
}

function compareDigits(a: string, b: string): number {
  if (a.length !== b.length) return a.length > b.length ? 1 : -1;
  return a === b ? 0 : a > b ? 1 : -1;
}

// -1, 0 or 1; null when either text does not parse.
export function compareVersions(a: string, b: string): -1 | 0 | 1 | null {
  const pa = parts(a);
  const pb = parts(b);
  if (!pa || !pb) return null;
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const order = compareDigits(pa[i] ?? '0', pb[i] ?? '0');
    if (order !== 0) return order > 0 ? 1 : -1;
  }
  return 0;
}

export function isNewerVersion(candidate: string | null | undefined, reference: string | null | undefined): boolean {
  if (!candidate || !reference) return false;
  const order = compareVersions(candidate, reference);
  if (order === null) return candidate !== reference;
  return order === 1;
}
