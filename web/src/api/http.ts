// The page's HTTP client: `fetch` with JSON bodies, no cookies, no cache, no redirect, a time-out per
// call and a ceiling on the body it reads.
import { apiMessages } from '../i18n/api';

export const httpMessages = {
  status: (status: number) => `Erreur HTTP ${status}`,
  timeout: 'Délai de réponse dépassé',
  unreachable: 'Connexion impossible',
  tooLarge: apiMessages.invalidReply,
} as const;

// A reply came back with a status outside 2xx; `body` is the parsed JSON, else the text.
export class HttpStatusError extends Error {
  constructor(
    readonly status: number,
    readonly body: unknown,
  ) {
    super(httpMessages.status(status));
    this.name = 'HttpStatusError';
  }
}

// No reply at all: refused connection, certificate, time-out.
export class HttpNoReplyError extends Error {
  constructor(
    message: string,
    readonly timedOut: boolean,
  ) {
    super(message);
    this.name = 'HttpNoReplyError';
  }
}

// The body ran past the call's ceiling, declared or as it came; the request was aborted there.
export class HttpReplyTooLargeError extends Error {
  constructor(readonly ceiling: number) {
    super(httpMessages.tooLarge);
    this.name = 'HttpReplyTooLargeError';
  }
}

export type Query = Record<string, string | number | boolean | null | undefined>;

export interface HttpRequest {
  url: string;
  method?: 'GET' | 'POST';
  query?: Query;
  headers?: Record<string, string>;
  json?: unknown;
  timeoutMs: number;
  // The most body bytes (after content decoding) the call keeps.
  maxBodyBytes: number;
}

export interface HttpReply {
  status: number;
  // Parsed JSON when the body is JSON, else the text as received.
  body: unknown;
  text: string;
}

// Keys whose value is absent stay out of the query string.
export function withQuery(url: string, query?: Query): string {
  if (!query) return url;
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(query)) {
    if (value === undefined || value === null) continue;
    params.append(key, String(value));
  }
  const text = params.toString();
  return text ? `${url}${url.includes('?') ? '&' : '?'}${text}` : url;
}

function parseBody(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return text;
  }
}

// The body as UTF-8 text (as `Response.text()` reads it), read as it comes so that a reply past
// `ceiling` is refused before it is held: a declared length at once, an undeclared one at the chunk
// that passes it. A gzip or brotli body is counted as decoded.
async function readText(response: Response, ceiling: number, abort: () => void): Promise<string> {
  const declared = Number(response.headers.get('Content-Length') ?? '');
  if (declared > ceiling) {
    abort();
    throw new HttpReplyTooLargeError(ceiling);
  }
  if (!response.body) return '';
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  const parts: string[] = [];
  let count = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    count += value.byteLength;
    if (count > ceiling) {
      abort();
      reader.cancel().catch(() => undefined);
      throw new HttpReplyTooLargeError(ceiling);
    }
    parts.push(decoder.decode(value, { stream: true }));
  }
  parts.push(decoder.decode());
  return parts.join('');
}

export async function httpRequest(request: HttpRequest): Promise<HttpReply> {
  const controller = new AbortController();
  let timedOut = false;
  const timer = setTimeout(() => {
    timedOut = true;
    controller.abort();
  }, request.timeoutMs);
  const headers: Record<string, string> = { Accept: 'application/json', ...request.headers };
  let body: string | undefined;
  if (request.json !== undefined) {
    headers['Content-Type'] = 'application/json';
    body = JSON.stringify(request.json);
  }
  try {
    let response: Response;
    try {
      response = await fetch(withQuery(request.url, request.query), {
        method: request.method ?? 'GET',
        headers,
        body,
        credentials: 'omit',
        cache: 'no-store',
        // The backend answers where it is asked: a redirect would take the request, and what the
        // page sends with it, to a host it never chose.
        redirect: 'error',
        signal: controller.signal,
      });
    } catch {
      throw new HttpNoReplyError(timedOut ? httpMessages.timeout : httpMessages.unreachable, timedOut);
    }
    let text: string;
    try {
      text = await readText(response, request.maxBodyBytes, () => controller.abort());
    } catch (failure) {
      if (failure instanceof HttpReplyTooLargeError) throw failure;
      throw new HttpNoReplyError(timedOut ? httpMessages.timeout : httpMessages.unreachable, timedOut);
    }
    const parsed = parseBody(text);
    if (response.status < 200 || response.status > 299) throw new HttpStatusError(response.status, parsed);
    return { status: response.status, body: parsed, text };
  } finally {
    clearTimeout(timer);
  }
}
