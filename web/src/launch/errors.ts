import { contactEmail } from '../config/hosts';
import { launcherErrorTexts, launchTexts, type LauncherErrorTexts } from '../i18n/launch';
import { javaDownloadSite } from '../config/build';

// A launch failure as the player sees it: a title, the message and what to do about it.
export class LauncherError extends Error {
  readonly title: string;
  readonly action: string;

  constructor({ title, message, action }: LauncherErrorTexts) {
    super(message);
    this.name = 'LauncherError';
    this.title = title;
    this.action = action;
  }
}

type Catalogue = ReturnType<typeof launcherErrorTexts>;
type Entry<T> = T extends (...args: infer A) => LauncherErrorTexts ? (...args: A) => LauncherError : LauncherError;
export type LauncherErrors = { readonly [K in keyof Catalogue]: Entry<Catalogue[K]> };

function build(): LauncherErrors {
  const out: Record<string, unknown> = {};
  for (const [key, entry] of Object.entries(launcherErrorTexts(javaDownloadSite, contactEmail))) {
    out[key] =
      typeof entry === 'function'
        ? (...args: unknown[]) => new LauncherError((entry as (...a: unknown[]) => LauncherErrorTexts)(...args))
        : new LauncherError(entry);
  }
  return out as LauncherErrors;
}

export const launcherErrors: LauncherErrors = build();

function asJson(value: unknown): string | undefined {
  try {
    return JSON.stringify(value);
  } catch {
    return undefined;
  }
}

export function toLauncherError(failure: unknown): LauncherError {
  if (failure instanceof LauncherError) return failure;
  if (typeof failure === 'string' && failure.length > 0) return launcherErrors.LAUNCH_FAILED(failure);
  if (failure instanceof Error) return launcherErrors.LAUNCH_FAILED(failure.message);
  return launcherErrors.LAUNCH_FAILED(asJson(failure) ?? launchTexts.internalError);
}
