// The page's HTTP client: `fetch` with JSON bodies, no cookies, no cache, and a time-out per call.

export const httpMessages = {
  status: (status: number) => `Erreur HTTP ${status}`,
  timeout: 'Délai de réponse dépassé',
  unreachable: 'Connexion impossible',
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

export type Query = Record<string, string | number | boolean | null | undefined>;

export interface HttpRequest {
  url: string;
  method?: 'GET' | 'POST';
  query?: Query;
  headers?: Record<string, string>;
  json?: unknown;
  timeoutMs: number;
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
        signal: controller.signal,
      });
    } catch {
      throw new HttpNoReplyError(timedOut ? httpMessages.timeout : httpMessages.unreachable, timedOut);
    }
    let text: string;
    try {
      text = await response.text();
    } catch {
      throw new HttpNoReplyError(timedOut ? httpMessages.timeout : httpMessages.unreachable, timedOut);
    }
    const parsed = parseBody(text);
    if (response.status < 200 || response.status > 299) throw new HttpStatusError(response.status, parsed);
    return { status: response.status, body: parsed, text };
  } finally {
    clearTimeout(timer);
  }
}
