// Patch notes arrive as HTML; excerpts show them as plain text, never as markup.

const REFERENCES: Record<string, string> = {
  '&nbsp;': ' ',
  '&amp;': '&',
  '&lt;': '<',
  '&gt;': '>',
  '&quot;': '"',
  '&#039;': "'",
  '&#39;': "'",
};

export function htmlToText(html: string | null | undefined): string {
  if (!html) return '';
  const text = html
    .replace(/<(style|script)\b[^>]*>[\s\S]*?<\/\1\s*>/gi, '')
    .replace(/<br\s*\/?>/gi, '\n')
    .replace(/<\/p\s*>/gi, '\n\n')
    .replace(/<\/li\s*>/gi, '\n')
    .replace(/<li\b[^>]*>/gi, '• ')
    .replace(/<[^>]*>/g, '')
    // One pass: an "&" that decoding produces never starts another reference.
    .replace(/&(?:nbsp|amp|lt|gt|quot|#039|#39);/g, (ref) => REFERENCES[ref]!);
  return text.replace(/\n{3,}/g, '\n\n').trim();
}
