// The one text a notice or a refusal shows for a failure: its message, the text itself, else its JSON;
// the fallback where none of these says anything.
export function errorText(failure: unknown, fallback: string): string {
  if (failure instanceof Error) return failure.message || fallback;
  if (typeof failure === 'string') return failure || fallback;
  if (failure === undefined || failure === null) return fallback;
  try {
    return JSON.stringify(failure) ?? fallback;
  } catch {
    return fallback;
  }
}
