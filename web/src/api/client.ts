import { apiMessages } from '../i18n/api';
import { apiBaseUrl } from './baseUrl';
import { HttpNoReplyError, HttpStatusError, httpRequest, type HttpReply, type HttpRequest, type Query } from './http';

export const API_TIMEOUT_MS = 20_000;

const MIB = 1024 * 1024;
const MANIFEST_PATH = '/api/manifest';

// The most body a backend reply may bring, counted decoded: 64 MiB for the modpack manifest (its
// large packs run to about 12 MB) and 4 MiB for every other JSON reply, the figures the host's
// clients keep for theirs. A reply past it fails with "Réponse API invalide".
export const REPLY_CEILINGS = {
  manifest: 64 * MIB,
  json: 4 * MIB,
} as const;

export function replyCeiling(path: string): number {
  return path === MANIFEST_PATH ? REPLY_CEILINGS.manifest : REPLY_CEILINGS.json;
}

// The backend origin followed by the path, unchanged.
export function apiUrl(path: string): string {
  return `${apiBaseUrl}${path}`;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function nonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value.length > 0;
}

export function envelopeErrorText(body: unknown, fallback: string): string {
  if (!isObject(body)) return fallback;
  if (typeof body.error === 'string') return body.error;
  if (isObject(body.error) && nonEmptyText(body.error.message)) return body.error.message;
  if (nonEmptyText(body.message)) return body.message;
  return fallback;
}

// A refused reply below 500 speaks for itself: its `message`, else its `error` text or `error.message`.
function replyText(body: unknown): string | undefined {
  if (!isObject(body)) return undefined;
  if (nonEmptyText(body.message)) return body.message;
  if (nonEmptyText(body.error)) return body.error;
  if (isObject(body.error) && nonEmptyText(body.error.message)) return body.error.message;
  return undefined;
}

export function toApiError(failure: unknown): Error {
  if (failure instanceof HttpStatusError) {
    if (failure.status === 503) return new Error(apiMessages.maintenance);
    if (failure.status >= 500) return new Error(apiMessages.serverError);
    return new Error(replyText(failure.body) ?? failure.message);
  }
  if (failure instanceof HttpNoReplyError) return new Error(apiMessages.unreachable);
  if (failure instanceof Error) return failure;
  return new Error(apiMessages.unknownNetworkError);
}

export interface EnvelopeRule {
  requireSuccess: boolean;
  fallback: string;
}

// The reply's `data` under the backend's envelope; `null` counts as present.
export function envelopeData(body: unknown, rule: EnvelopeRule): unknown {
  if (!isObject(body) || !('data' in body) || (rule.requireSuccess && body.success !== true)) {
    throw new Error(envelopeErrorText(body, rule.fallback));
  }
  return body.data;
}

export async function apiCall(request: HttpRequest, rule: EnvelopeRule): Promise<{ data: unknown; reply: HttpReply }> {
  try {
    const reply = await httpRequest(request);
    return { data: envelopeData(reply.body, rule), reply };
  } catch (failure) {
    throw toApiError(failure);
  }
}

export async function apiGet<T>(path: string, query?: Query): Promise<T> {
  const { data } = await apiCall(
    { url: apiUrl(path), query, timeoutMs: API_TIMEOUT_MS, maxBodyBytes: replyCeiling(path) },
    { requireSuccess: true, fallback: apiMessages.invalidReply },
  );
  return data as T;
}
