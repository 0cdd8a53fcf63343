// The built page in Chromium against a backend that answers hostile replies: a compressed body that
// decodes far past any reply the page keeps, and a redirect to a host the page never chose. Each case
// has a browser of its own, so that its renderers are the case's page alone.
import { readFileSync } from 'node:fs';
import { once } from 'node:events';
import { createGzip } from 'node:zlib';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, openHostedPage, PAGE_URL, StandIn, storeSignedInPlayer, type Answer } from './harness';

const INVALID = 'Réponse API invalide';
const UNREACHABLE = 'Impossible de contacter le serveur Orvex Ulmar. Vérifiez votre connexion internet.';
const MIB = 1024 * 1024;
// What the bomb decodes to, far past the reply ceiling (4 MiB). A tab that kept it whole would hold
// all of it; one that stops at the ceiling stays near its size with an ordinary page (under 200 MiB).
const BOMB_DECODED = 1024 * MIB;
const TAB_BOUND = BOMB_DECODED / 2;

let standIn: StandIn;

// `size` spaces, gzipped (about a thousandth of it on the wire).
async function gzipBomb(size: number): Promise<Buffer> {
  const gzip = createGzip({ level: 9 });
  const out: Buffer[] = [];
  gzip.on('data', (chunk: Buffer) => out.push(chunk));
  const block = Buffer.alloc(MIB, 0x20);
  for (let written = 0; written < size; written += block.length) {
    if (!gzip.write(block)) await once(gzip, 'drain');
  }
  gzip.end();
  await once(gzip, 'end');
  return Buffer.concat(out);
}

// The highest peak resident size (VmHWM, bytes) among the browser's renderer processes.
async function rendererPeak(browser: Browser): Promise<number> {
  const cdp = await browser.newBrowserCDPSession();
  try {
    const { processInfo } = (await cdp.send('SystemInfo.getProcessInfo')) as unknown as {
      processInfo: { type: string; id: number }[];
    };
    let peak = 0;
    for (const p of processInfo.filter((p) => p.type === 'renderer')) {
      let status: string;
      try {
        status = readFileSync(`/proc/${p.id}/status`, 'utf8');
      } catch {
        continue; // ended meanwhile
      }
      const kib = Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)?.[1] ?? 0);
      peak = Math.max(peak, kib * 1024);
    }
    return peak;
  } finally {
    await cdp.detach();
  }
}

beforeAll(async () => {
  standIn = await StandIn.start();
});

afterAll(async () => {
  await standIn?.stop();
});

describe('a hostile backend', () => {
  const cases: { name: string; answer: () => Promise<Answer>; shown: string }[] = [
    {
      name: 'a gzip bomb',
      answer: async () => ({ bytes: await gzipBomb(BOMB_DECODED), headers: { 'Content-Encoding': 'gzip' } }),
      shown: INVALID,
    },
    // A host the content policy lets the page reach: Chromium would follow the redirect there by
    // itself, and only the page's own rule stops it.
    {
      name: 'a 307 to another origin',
      answer: () =>
        Promise.resolve({
          status: 307,
          bytes: Buffer.alloc(0),
          headers: { Location: `https://${standIn.servicesHost}/api/status` },
        }),
      shown: UNREACHABLE,
    },
  ];

  it.each(cases)('$name as the server status: the error shown, the tab small, no other host asked', async (c) => {
    await standIn.script('/api/status', [await c.answer()]);
    const browser = await launchBrowser(standIn);
    try {
      const { page, host } = await openHostedPage(browser);
      await storeSignedInPlayer(host);
      await page.goto(`${PAGE_URL}#/server`);
      await page.locator('[data-page="server"]').waitFor();
      await page.getByText(c.shown).first().waitFor();
      expect(await rendererPeak(browser)).toBeLessThan(TAB_BOUND);
      expect(standIn.everyRequest.filter((r) => r.host === standIn.servicesHost)).toEqual([]);
    } finally {
      await browser.close();
    }
  });
});
