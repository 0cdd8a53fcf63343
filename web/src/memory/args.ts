// An argument area's text as the list it saves: one trimmed argument a line, empty lines dropped.
export function argumentLines(text: string): string[] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}
