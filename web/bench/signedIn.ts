// What the page benchmarks share: a fresh signed-in context opened on the sign-in page, a route change
// timed to the frame that first shows a selector, and the median of the samples.
import { gzipSync } from 'node:zlib';
import type { Browser, Page } from 'playwright-core';
import { openHostedPage, PAGE_URL, storeSignedInPlayer, type HostedPage } from '../src/testing/browser/harness';

const settings = __ORVEX_PAGE_SETTINGS__;
// Kept open with ?add=1, so every route change mounts the frame and one page.
const START = '/login?add=1';

// What the frame and the pages ask the host for that holds no data: the store, events, window, vault.
const ANSWERED = /^(plugin:store\||plugin:event\||plugin:window\||plugin:app\||encrypt_token$|decrypt_token$)/;

export interface Opening {
  // Backend paths answered at once with `{ success: true, data }`; every other request is held back.
  backend?: Record<string, unknown>;
  // Host commands answered with the given value; every other one but ANSWERED is held back.
  host?: Record<string, unknown>;
  // Run on the page before it goes to the start page (a first visit that fills a store, say).
  warmUp?: (page: Page) => Promise<void>;
}

export interface OpenedPage extends HostedPage {
  // Path of each script the page loaded → its gzip -9 size.
  scripts: Map<string, number>;
  // The script bodies still being read.
  reading: Promise<void>[];
}

// A fresh context, signed in with setup done, opened on the start page with its scripts loaded.
export async function openAtStart(browser: Browser, opening: Opening = {}): Promise<OpenedPage> {
  const hosted = await openHostedPage(browser);
  const { page, host, context } = hosted;
  const answer = host.invoke.bind(host);
  host.invoke = (cmd, args) => {
    if (ANSWERED.test(cmd)) return answer(cmd, args);
    if (opening.host && cmd in opening.host) return Promise.resolve(opening.host[cmd]);
    return new Promise(() => undefined);
  };
  // Serialised once: a large answer is not re-encoded for every request.
  const bodies = new Map(
    Object.entries(opening.backend ?? {}).map(([path, data]) => [path, JSON.stringify({ success: true, data })]),
  );
  await context.route(`${settings.backendBaseUrl}/**`, (route) => {
    const body = bodies.get(new URL(route.request().url()).pathname);
    if (body !== undefined) return route.fulfill({ status: 200, contentType: 'application/json', body });
    // Held back: the request stays pending until the context closes.
    return undefined;
  });
  await storeSignedInPlayer({ invoke: answer });

  const scripts = new Map<string, number>();
  const reading: Promise<void>[] = [];
  page.on('response', (response) => {
    const url = response.url();
    if (!url.startsWith(PAGE_URL) || !url.endsWith('.js')) return;
    reading.push(
      response.body().then(
        (body) => void scripts.set(new URL(url).pathname, gzipSync(body, { level: 9 }).length),
        () => undefined,
      ),
    );
  });
  if (opening.warmUp) await opening.warmUp(page);
  await page.goto(`${PAGE_URL}#${START}`);
  await page.locator('.login, [data-page="login"]').first().waitFor();
  await Promise.all(reading);
  return { ...hosted, scripts, reading };
}

// Milliseconds from the change of route to the frame that first shows an element matching `selector`.
export function routeChange(page: Page, route: string, selector: string): Promise<number> {
  return page.evaluate(
    ([route, selector]) =>
      new Promise<number>((resolve, reject) => {
        const start = performance.now();
        const timer = setTimeout(() => reject(new Error(`no ${selector} within 30 s`)), 30_000);
        const seen = () => {
          if (!document.querySelector(selector)) return false;
          observer.disconnect();
          requestAnimationFrame(() => {
            clearTimeout(timer);
            resolve(performance.now() - start);
          });
          return true;
        };
        const observer = new MutationObserver(() => void seen());
        observer.observe(document, { childList: true, subtree: true });
        location.hash = `#${route}`;
        seen();
      }),
    [route, selector] as const,
  );
}

export const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
};
