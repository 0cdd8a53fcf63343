// The news page with a large answer: the news request answered at once with 200 articles, the first
// with a 200 KB body; how long from the change of route to the first frame that shows that body,
// against the empty route `/__bare` measured in the same run. Every other backend and host answer is
// held back, as in the route benchmark. Prints only.
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { afterAll, beforeAll, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, StandIn } from '../src/testing/browser/harness';
import { ARTICLE_COUNT, BODY_END_CLASS, BUDGET, FIRST_BODY_BYTES, newsArticles } from './scenarios/news';
import { median, openAtStart, routeChange, type Opening } from './signedIn';

// The samples and the anchor are the route benchmark's.
const plan = JSON.parse(readFileSync(new URL('./scenarios/routes.json', import.meta.url), 'utf8')) as {
  samples: number;
  anchor: { route: string; root: string };
};
if (process.env.ORVEX_BENCH_SAMPLES) plan.samples = Number(process.env.ORVEX_BENCH_SAMPLES);

const NEWS_ROUTE = '/news';
const BODY_SHOWN = `[data-page="news"] .news-article .news-body .${BODY_END_CLASS}`;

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

const opening: Opening = { backend: { '/api/news': newsArticles } };

async function measure(route: string, selector: string) {
  const times: number[] = [];
  for (let i = 0; i < plan.samples; i++) {
    const hosted = await openAtStart(browser, opening);
    times.push(await routeChange(hosted.page, route, selector));
    await hosted.context.close();
  }
  return median(times);
}

it('the news page with 200 articles against /__bare', async () => {
  const anchor = await measure(plan.anchor.route, `[data-page="${plan.anchor.root}"]`);
  const news = await measure(NEWS_ROUTE, BODY_SHOWN);
  const ratio = news / anchor;
  console.log(
    [
      `news benchmark: ${cpus().length} cores, load ${loadavg()
        .map((l) => l.toFixed(2))
        .join(' ')}, ${plan.samples} fresh contexts each`,
      `  ${plan.anchor.route.padEnd(28)} median ${anchor.toFixed(1)} ms`,
      `  ${`${NEWS_ROUTE} (${ARTICLE_COUNT} articles, ${FIRST_BODY_BYTES / 1024} KB body)`.padEnd(28)} median ${news.toFixed(1)} ms to the body painted, ${ratio.toFixed(2)}x /__bare (budget ${BUDGET}x${ratio > BUDGET ? ', OVER' : ''})`,
    ].join('\n'),
  );
});
