// A scripted `fetch` for the client's tests: each call is logged and answered by the test's function.
import { vi } from 'vitest';

export interface LoggedRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body?: string;
  credentials?: RequestCredentials;
  cache?: RequestCache;
  redirect?: RequestRedirect;
  signal?: AbortSignal | null;
}

export type Answer = Response | 'hang' | 'refuse';

export function json(status: number, body: unknown): Response {
  return new Response(typeof body === 'string' ? body : JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json' },
  });
}

export function stubFetch(answer: (request: LoggedRequest) => Answer): LoggedRequest[] {
  const log: LoggedRequest[] = [];
  vi.stubGlobal('fetch', (input: string, init: RequestInit = {}) => {
    const request: LoggedRequest = {
      url: input,
      method: init.method ?? 'GET',
      headers: { ...(init.headers as Record<string, string>) },
      body: init.body as string | undefined,
      credentials: init.credentials,
      cache: init.cache,
      redirect: init.redirect,
      signal: init.signal,
    };
    log.push(request);
    const reply = answer(request);
    if (reply === 'refuse') return Promise.reject(new TypeError('Failed to fetch'));
    if (reply === 'hang') {
      // Answers nothing until the caller gives up.
      return new Promise<Response>((_, reject) => {
        init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
      });
    }
    return Promise.resolve(reply);
  });
  return log;
}
