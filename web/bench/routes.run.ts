// Route changes in the built page: how long from the change of route to the first frame that shows
// the page's root, each against the empty route `/__bare` measured in the same run, and the gzip -9
// size of the scripts each route loads. Chromium with the page stand-in and the fake host; every
// backend and host answer is held back, so what is measured is the page's own work. Prints only.
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { gzipSync } from 'node:zlib';
import { afterAll, beforeAll, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { launchBrowser, openHostedPage, PAGE_URL, StandIn, type HostedPage } from '../src/testing/browser/harness';
import type { ManifestFile, ModpackManifest } from '../src/native';

interface Scenario {
  name: string;
  route: string;
  root: string;
  budget?: number;
  manifestFiles?: number;
}

interface Scenarios {
  samples: number;
  anchor: Scenario;
  scenarios: Scenario[];
  chunkBudgetsKiB: Record<string, number>;
}

const plan = JSON.parse(readFileSync(new URL('./scenarios/routes.json', import.meta.url), 'utf8')) as Scenarios;
// A quick look with fewer samples: ORVEX_BENCH_SAMPLES=3 npm run bench:routes.
if (process.env.ORVEX_BENCH_SAMPLES) plan.samples = Number(process.env.ORVEX_BENCH_SAMPLES);
const settings = __ORVEX_PAGE_SETTINGS__;
const START = '/login?add=1';

// What the frame and the pages ask the host for that holds no data: the store, events, window, vault.
const ANSWERED = /^(plugin:store\||plugin:event\||plugin:window\||plugin:app\||encrypt_token$|decrypt_token$)/;

let standIn: StandIn;
let browser: Browser;

beforeAll(async () => {
  standIn = await StandIn.start();
  browser = await launchBrowser(standIn);
});

afterAll(async () => {
  await browser?.close();
  await standIn?.stop();
});

function manifestWith(count: number): ModpackManifest {
  const files: ManifestFile[] = Array.from({ length: count }, (_, i) => ({
    path: i % 4 === 3 ? `config/file-${i}.toml` : `mods/mod-${i}-1.20.${i % 10}.jar`,
    sha256: i.toString(16).padStart(64, '0'),
    size: 1000 + i,
    url: `https://cdn.orvex.test/files/${i}`,
    platforms: null,
  }));
  return {
    id: 'bench-pack',
    slug: 'bench-pack',
    name: 'Bench Pack',
    version: '1.0.0',
    channel: 'release',
    description: '',
    baseUrl: 'https://cdn.orvex.test/',
    minecraft: { version: '1.20.1', versionId: '1.20.1' },
    modLoader: { type: 'forge', version: '47.2.0', versionId: '1.20.1-forge-47.2.0' },
    java: { major: 21 },
    server: { host: 'play.orvex.test', port: 25565, dynamic: false },
    launch: { minMemoryMb: 4096, maxMemoryMb: 6144, jvmArgs: [], gameArgs: [], versionId: '1.20.1-forge-47.2.0', mainClass: null },
    pack: { label: 'Bench', expectedModsCount: count, sourceAvailable: true, warnings: [] },
    files,
    generatedAt: '2026-01-01T00:00:00Z',
    updatedAt: '2026-01-01T00:00:00Z',
    signatures: [],
    requireSignature: false,
  };
}

// A fresh context, signed in with setup done, opened on the start page with its scripts loaded.
async function openAtStart(scenario: Scenario): Promise<HostedPage & { scripts: Map<string, number>; reading: Promise<void>[] }> {
  const hosted = await openHostedPage(browser);
  const { page, host, context } = hosted;
  const manifest = scenario.manifestFiles ? manifestWith(scenario.manifestFiles) : null;
  const answer = host.invoke.bind(host);
  host.invoke = (cmd, args) => {
    if (ANSWERED.test(cmd)) return answer(cmd, args);
    if (manifest && cmd === 'detect_platform')
      return Promise.resolve({ os: 'linux', arch: 'x64', platform: 'linux-x64', version: '6', name: 'Linux', supported: true });
    return new Promise(() => undefined);
  };
  await context.route(`${settings.backendBaseUrl}/**`, (route) => {
    if (manifest && new URL(route.request().url()).pathname === '/api/manifest') {
      return route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ success: true, data: manifest }) });
    }
    // Held back: the request stays pending until the context closes.
    return undefined;
  });
  const blob = await answer('encrypt_token', { token: 'tok' });
  const auth = { mode: 'microsoft', username: 'Steve', offlineUsername: '', uuid: 'u', accessToken: blob, userType: 'msa', encrypted: true };
  await answer('plugin:store|set', { key: 'auth', value: auth });
  await answer('plugin:store|set', { key: 'settings', value: { setupCompleted: true } });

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
  if (manifest) {
    // The manifest reaches the store on a first visit of the page; the measured visit is the second.
    await page.goto(`${PAGE_URL}#${scenario.route}`);
    await page.locator(`[data-page="${scenario.root}"]`).getByText('Bench Pack').first().waitFor();
  }
  await page.goto(`${PAGE_URL}#${START}`);
  await page.locator('.login, [data-page="login"]').first().waitFor();
  await Promise.all(reading);
  return { ...hosted, scripts, reading };
}

// Milliseconds from the change of route to the frame that first shows the page's root.
function routeChange(page: Page, route: string, root: string): Promise<number> {
  return page.evaluate(
    ([route, root]) =>
      new Promise<number>((resolve, reject) => {
        const selector = `[data-page="${root}"]`;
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
    [route, root] as const,
  );
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
};
const kib = (bytes: number) => (bytes / 1024).toFixed(1);

async function measure(scenario: Scenario) {
  const times: number[] = [];
  let routeScripts: [string, number][] = [];
  let startScripts = new Map<string, number>();
  for (let i = 0; i < plan.samples; i++) {
    const opened = Date.now();
    const hosted = await openAtStart(scenario);
    const before = new Set(hosted.scripts.keys());
    const t0 = Date.now();
    times.push(await routeChange(hosted.page, scenario.route, scenario.root));
    if (process.env.ORVEX_BENCH_TRACE) process.stderr.write(`${scenario.name} sample ${i}: open ${t0 - opened} ms, change ${times.at(-1)!.toFixed(1)} ms\n`);
    // The route's scripts have all arrived by the time its root shows; their bodies are read here.
    await Promise.all(hosted.reading);
    if (i === 0) {
      startScripts = new Map(hosted.scripts);
      routeScripts = [...hosted.scripts].filter(([path]) => !before.has(path));
    }
    await hosted.context.close();
  }
  return { median: median(times), times, routeScripts, startScripts };
}

it('route changes against /__bare', async () => {
  const anchor = await measure(plan.anchor);
  const lines: string[] = [];
  lines.push(`route benchmark: ${cpus().length} cores, load ${loadavg().map((l) => l.toFixed(2)).join(' ')}, ${plan.samples} fresh contexts each`);
  lines.push(`  ${plan.anchor.route.padEnd(28)} median ${anchor.median.toFixed(1)} ms`);

  const main = [...anchor.startScripts].find(([path]) => /\/assets\/index-[^/]+\.js$/.test(path));
  const frame = [...anchor.startScripts].find(([path]) => /\/assets\/RoutedApp-[^/]+\.js$/.test(path));
  const chunkLine = (label: string, size: number | undefined, budget: number | undefined) =>
    `  ${label.padEnd(28)} ${size === undefined ? '?' : kib(size)} KiB gzip -9${budget ? ` (budget ${budget} KiB${size !== undefined && size > budget * 1024 ? ', OVER' : ''})` : ''}`;
  lines.push(chunkLine('main script', main?.[1], plan.chunkBudgetsKiB.main));
  lines.push(chunkLine('frame chunk (RoutedApp)', frame?.[1], plan.chunkBudgetsKiB.frame));

  for (const scenario of plan.scenarios) {
    let result: Awaited<ReturnType<typeof measure>>;
    try {
      result = await measure(scenario);
    } catch (failure) {
      lines.push(`  ${scenario.route.padEnd(28)} not measured: ${String(failure).split('\n')[0]}`);
      continue;
    }
    const ratio = result.median / anchor.median;
    const budget = scenario.budget ?? 2.5;
    lines.push(
      `  ${`${scenario.route}${scenario.manifestFiles ? ` (${scenario.manifestFiles} files)` : ''}`.padEnd(28)} median ${result.median.toFixed(1)} ms, ${ratio.toFixed(2)}x /__bare (budget ${budget}x${ratio > budget ? ', OVER' : ''})`,
    );
    if (!scenario.manifestFiles) {
      const size = result.routeScripts.reduce((sum, [, bytes]) => sum + bytes, 0);
      lines.push(chunkLine(`  its chunks (${result.routeScripts.length})`, size, plan.chunkBudgetsKiB[scenario.route]));
    }
  }
  console.log(lines.join('\n'));
});
