// Chromium with the built page, served by the page stand-in, and the fake host behind the page's
// bridge. Only loopback: every host name the page reaches maps to the stand-in.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium, type Browser, type BrowserContext, type Locator, type Page } from 'playwright-core';
import { createFakeHost, type FakeHost, type FakeHostOptions } from '../../native/testing/fakeHost';

export interface BackendRequest {
  host: string;
  method: string;
  path: string;
  query: string;
  origin: string;
}

export interface Answer {
  status?: number;
  // Sent as JSON text, unless `bytes` gives the body as it goes on the wire.
  body?: unknown;
  bytes?: Buffer;
  headers?: Record<string, string>;
  delayMs?: number;
}

export class StandIn {
  private constructor(
    private readonly child: ChildProcessWithoutNullStreams,
    readonly port: number,
    readonly pin: string,
    readonly backendHost: string,
    // The game network's and the avatar service's hosts, where any path is a small PNG.
    readonly imageHosts: string[],
    // A host the page's content policy lets it reach that is not the backend; it answers 404.
    readonly servicesHost: string,
    // Every request to a host other than the page's, as it came.
    readonly everyRequest: BackendRequest[],
    private readonly acks: (() => void)[],
  ) {}

  // The backend's requests, as they came.
  get requests(): BackendRequest[] {
    return this.everyRequest.filter((r) => r.host === this.backendHost);
  }

  static async start(): Promise<StandIn> {
    const binary = process.env.ORVEX_PAGE_STANDIN;
    if (!binary) throw new Error('ORVEX_PAGE_STANDIN names the page stand-in (CTest sets it)');
    const child = spawn(binary, [], { stdio: ['pipe', 'pipe', 'pipe'] });
    child.stderr.on('data', (chunk: Buffer) => process.stderr.write(chunk));
    const requests: BackendRequest[] = [];
    const acks: (() => void)[] = [];
    const lines = createInterface({ input: child.stdout });
    const ready = await new Promise<{
      port: number;
      pin: string;
      backendHost: string;
      imageHosts: string[];
      servicesHost: string;
    }>((resolve, reject) => {
      child.once('exit', (code) => reject(new Error(`page stand-in ended early (${code})`)));
      lines.on('line', (line) => {
        const event = JSON.parse(line) as { event: string } & Record<string, unknown>;
        if (event.event === 'ready') resolve(event as never);
        else if (event.event === 'request') requests.push(event as never);
        else if (event.event === 'scripted') acks.shift()?.();
      });
    });
    return new StandIn(
      child,
      ready.port,
      ready.pin,
      ready.backendHost,
      ready.imageHosts ?? [],
      ready.servicesHost,
      requests,
      acks,
    );
  }

  // Resolves once the stand-in has taken the script.
  script(path: string, answers: Answer[]): Promise<void> {
    const line = JSON.stringify({
      path,
      answers: answers.map((a) => ({
        status: a.status ?? 200,
        ...(a.bytes ? { base64: a.bytes.toString('base64') } : { text: JSON.stringify(a.body) }),
        headers: a.headers ?? {},
        delayMs: a.delayMs ?? 0,
      })),
    });
    return new Promise((resolve) => {
      this.acks.push(resolve);
      this.child.stdin.write(`${line}\n`);
    });
  }

  stop(): Promise<void> {
    return new Promise((resolve) => {
      if (this.child.exitCode !== null) return resolve();
      this.child.once('exit', () => resolve());
      this.child.stdin.end();
    });
  }
}

export const PAGE_URL = 'https://page.test/';

// The launcher window's default size (src/shell/setup/app_context.cpp): the pages are laid out for it.
export const WINDOW_SIZE = { width: 1280, height: 800 };

export async function launchBrowser(standIn: StandIn): Promise<Browser> {
  const target = `127.0.0.1:${standIn.port}`;
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      `--host-resolver-rules=${[
        `MAP page.test ${target}`,
        `MAP ${standIn.backendHost} ${target}`,
        `MAP ${standIn.servicesHost} ${target}`,
        ...standIn.imageHosts.map((host) => `MAP ${host} ${target}`),
        'MAP * ~NOTFOUND',
      ].join(', ')}`,
      `--ignore-certificate-errors-spki-list=${standIn.pin}`,
    ],
  });
}

export interface HostedPage {
  page: Page;
  host: FakeHost;
  context: BrowserContext;
  // Console errors, page errors and policy violations, as they came.
  problems: string[];
}

// A fresh browser context whose page finds the fake host where the launcher puts its bridge.
export async function openHostedPage(browser: Browser, options: FakeHostOptions = {}): Promise<HostedPage> {
  const context = await browser.newContext({ viewport: WINDOW_SIZE, reducedMotion: 'reduce' });
  const page = await context.newPage();
  const host = createFakeHost(options);
  const problems: string[] = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.exposeBinding('__orvexTestHost', (_source, cmd: string, args: Record<string, unknown>) =>
    host.invoke(cmd, args).then(
      (value) => ({ ok: true, value: value ?? null }),
      (error: unknown) => ({ ok: false, error: error instanceof Error ? error.message : String(error) }),
    ),
  );
  await page.addInitScript(() => {
    const w = window as unknown as Record<string, unknown>;
    const call = w.__orvexTestHost as (
      cmd: string,
      args: unknown,
    ) => Promise<{ ok: boolean; value?: unknown; error?: string }>;
    w.__ORVEX_IPC__ = {
      invoke: (cmd: string, args?: unknown) =>
        call(cmd, args ?? {}).then((r) => (r.ok ? r.value : Promise.reject(new Error(r.error)))),
      dispatch: (event: string, payload: unknown) =>
        window.dispatchEvent(new CustomEvent('orvex:native-event', { detail: { event, payload } })),
    };
    document.addEventListener('securitypolicyviolation', (e) =>
      console.error(`policy violation: ${e.violatedDirective} ${e.blockedURI}`),
    );
    new MutationObserver(() => {
      if (document.querySelector('.splash-progress')) w.__sawSplash = true;
    }).observe(document, { childList: true, subtree: true });
  });
  host.deliver = (event, payload) =>
    void page.evaluate(
      ([e, p]) =>
        (window as unknown as { __ORVEX_IPC__: { dispatch(e: unknown, p: unknown): void } }).__ORVEX_IPC__.dispatch(
          e,
          p,
        ),
      [event, payload] as const,
    );
  return { page, host, context, problems };
}

// Stores what the host holds once Steve has signed in (his token sealed by the host's vault) and,
// unless told otherwise, finished the set-up.
export async function storeSignedInPlayer(
  host: Pick<FakeHost, 'invoke'>,
  { setupCompleted = true }: { setupCompleted?: boolean } = {},
): Promise<void> {
  const blob = await host.invoke('encrypt_token', { token: 'tok' });
  const state = {
    mode: 'microsoft',
    username: 'Steve',
    offlineUsername: '',
    uuid: 'u',
    accessToken: blob,
    userType: 'msa',
    encrypted: true,
  };
  await host.invoke('plugin:store|set', { key: 'auth', value: state });
  if (setupCompleted) await host.invoke('plugin:store|set', { key: 'settings', value: { setupCompleted: true } });
}

export async function screenshot(page: Page, name: string): Promise<void> {
  const dir = join(process.env.ORVEX_TEST_BINARY_DIR ?? '.', 'test-screenshots');
  mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: join(dir, `${name}.png`) });
}

// axe-core's serious and critical findings, colour contrast aside.
export async function accessibilityProblems(page: Page): Promise<string[]> {
  const { source } = (await import('axe-core')).default as unknown as { source: string };
  await page.evaluate(source);
  return page.evaluate(async () => {
    const axe = (
      window as unknown as {
        axe: { run(o: unknown): Promise<{ violations: { id: string; impact: string; nodes: unknown[] }[] }> };
      }
    ).axe;
    const result = await axe.run({ rules: { 'color-contrast': { enabled: false } } });
    return result.violations
      .filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.nodes.length})`);
  });
}

// How many lines the text of each element matching `selector` takes, in document order.
export function textLines(page: Page, selector: string): Promise<number[]> {
  return page.evaluate(
    (s) =>
      [...document.querySelectorAll(s)].map((element) => {
        const tops = new Set<number>();
        const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          const range = document.createRange();
          range.selectNodeContents(node);
          for (const rect of range.getClientRects()) if (rect.width > 0) tops.add(Math.round(rect.top));
        }
        return tops.size;
      }),
    selector,
  );
}

// Polls a condition of the test's world (not the page's), the way waitForFunction does for the page.
export async function until(condition: () => boolean, what: string, timeoutMs = 60_000): Promise<void> {
  const start = Date.now();
  while (!condition()) {
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// The fonts Chromium drew the text of an element with, once the page's fonts have loaded, each
// marked as the page's own (a web font it ships) or the machine's.
export async function fontsDrawing(page: Page, element: Locator): Promise<{ family: string; shipped: boolean }[]> {
  await page.waitForFunction(() => document.fonts.status === 'loaded');
  await element.evaluate((e) => e.setAttribute('data-font-probe', ''));
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '[data-font-probe]' });
    const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
    return fonts.map((f) => ({ family: f.familyName, shipped: f.isCustomFont }));
  } finally {
    await cdp.detach();
    await element.evaluate((e) => e.removeAttribute('data-font-probe'));
  }
}
