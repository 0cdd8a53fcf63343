// Route changes in the built page: how long from the change of route to the first frame that shows
// the page's root, each against the empty route `/__bare` measured in the same run, and the gzip -9
// size of the scripts each route loads. Chromium with the page stand-in and the fake host; every
// backend and host answer is held back, so what is measured is the page's own work. Prints only.
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { afterAll, beforeAll, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, PAGE_URL, StandIn } from '../src/testing/browser/harness';
import type { ManifestFile, ModpackManifest } from '../src/native';
import { median, openAtStart, routeChange, type Opening } from './signedIn';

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
    launch: {
      minMemoryMb: 4096,
      maxMemoryMb: 6144,
      jvmArgs: [],
      gameArgs: [],
      versionId: '1.20.1-forge-47.2.0',
      mainClass: null,
    },
    pack: { label: 'Bench', expectedModsCount: count, sourceAvailable: true, warnings: [] },
    files,
    generatedAt: '2026-01-01T00:00:00Z',
    updatedAt: '2026-01-01T00:00:00Z',
    signatures: [],
    requireSignature: false,
  };
}

function openingFor(scenario: Scenario): Opening {
  if (!scenario.manifestFiles) return {};
  return {
    backend: { '/api/manifest': manifestWith(scenario.manifestFiles) },
    host: {
      detect_platform: {
        os: 'linux',
        arch: 'x64',
        platform: 'linux-x64',
        version: '6',
        name: 'Linux',
        supported: true,
      },
    },
    // The manifest reaches the store on a first visit of the page; the measured visit is the second.
    warmUp: async (page) => {
      await page.goto(`${PAGE_URL}#${scenario.route}`);
      await page.locator(`[data-page="${scenario.root}"]`).getByText('Bench Pack').first().waitFor();
    },
  };
}

const kib = (bytes: number) => (bytes / 1024).toFixed(1);

async function measure(scenario: Scenario) {
  const times: number[] = [];
  let routeScripts: [string, number][] = [];
  let startScripts = new Map<string, number>();
  for (let i = 0; i < plan.samples; i++) {
    const opened = Date.now();
    const hosted = await openAtStart(browser, openingFor(scenario));
    const before = new Set(hosted.scripts.keys());
    const t0 = Date.now();
    times.push(await routeChange(hosted.page, scenario.route, `[data-page="${scenario.root}"]`));
    if (process.env.ORVEX_BENCH_TRACE)
      process.stderr.write(
        `${scenario.name} sample ${i}: open ${t0 - opened} ms, change ${times.at(-1)!.toFixed(1)} ms\n`,
      );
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
  lines.push(
    `route benchmark: ${cpus().length} cores, load ${loadavg()
      .map((l) => l.toFixed(2))
      .join(' ')}, ${plan.samples} fresh contexts each`,
  );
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
