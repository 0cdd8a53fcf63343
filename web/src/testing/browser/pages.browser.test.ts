import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import type { FakeHostOptions } from '../../native/testing/fakeHost';
import {
  accessibilityProblems,
  fontsDrawing,
  launchBrowser,
  openHostedPage,
  PAGE_URL,
  screenshot,
  StandIn,
  storeSignedInPlayer,
  textLines,
  until,
  type HostedPage,
} from './harness';

const ok = (data: unknown) => ({ body: { success: true, data } });

let standIn: StandIn;
let browser: Browser;
let imageHost: string;
let avatarHost: string;

const java21 = {
  path: '/usr/lib/jvm/java-21/bin/java',
  version: '21.0.5',
  major: 21,
  source: 'path',
  exists: true,
  recommended: true,
};
const hostCommands: FakeHostOptions['handlers'] = {
  check_for_update: () => ({ available: false, version: '2.0.10', critical: false, size: 0 }),
  system_info: () => ({
    totalMemoryMb: 16384,
    availableMemoryMb: 9000,
    cpuCount: 8,
    cpuName: 'cpu',
    osName: 'Linux',
    osVersion: '6.8',
  }),
  detect_java_runtimes: () => ({ runtimes: [java21], configuredPath: null, autoInstallSupported: true, message: null }),
  app_paths: () => ({
    appDataDir: '/d',
    cacheDir: '/d/cache',
    modpacksDir: '/d/modpacks',
    profilesDir: '/d/profiles',
    logsDir: '/d/logs',
    javaDir: '/d/java',
  }),
  generate_support_report: () => ({
    zipPath: '/d/support/report.zip',
    fileCount: 5,
    totalSizeBytes: 3_000_000,
    includesLauncherLogs: true,
    includesMinecraftLogs: true,
    includesCrashReports: false,
    includesSystemInfo: true,
  }),
  upload_support_report: () => ({ code: 'OU-7F3K', message: 'ok' }),
};

beforeAll(async () => {
  standIn = await StandIn.start();
  [imageHost, avatarHost] = standIn.imageHosts as [string, string];
  browser = await launchBrowser(standIn);
  await standIn.script('/api/status', [
    ok({
      online: true,
      ping: 23,
      version: '1.20.1',
      motd: 'Bienvenue',
      lastChecked: '2026-12-01T10:00:00Z',
      players: {
        online: 2,
        max: 50,
        list: ['Steve', 'Alex'],
        details: [{ name: 'Steve', avatarUrl: `https://${avatarHost}/avatar/Steve/28` }],
      },
    }),
  ]);
  await standIn.script('/api/news', [
    ok([
      {
        id: 'n1',
        title: 'Grande mise à jour',
        content: '<p>Résumé</p>',
        fullContent: `<p>Lire <a href="https://${imageHost}/notes" target="_blank">les notes</a>.</p><form action="/x"><input name="q"><button>Envoyer</button></form>`,
        category: 'Mise à jour',
        priority: 'haute',
        pinned: true,
        imageUrl: `https://${imageHost}/news/hero.png`,
        author: 'Staff',
        publishedAt: '2026-12-01T10:00:00Z',
      },
    ]),
  ]);
  await standIn.script('/health', [ok({ checks: { api: 'ok' } })]);
  await standIn.script('/api/manifest', [{ status: 200, body: { success: true, data: null } }]);
  await standIn.script('/api/updates', [ok({ version: '2.0.10' })]);
  await standIn.script('/api/player/', [ok({ ban: { active: false } })]);
});

afterAll(async () => {
  await browser?.close();
  await standIn?.stop();
});

async function signedIn(setupCompleted = true): Promise<HostedPage> {
  const hosted = await openHostedPage(browser, { handlers: hostCommands });
  const { host } = hosted;
  await storeSignedInPlayer(host, { setupCompleted });
  return hosted;
}

async function openRoute(page: Page, route: string) {
  await page.goto(`${PAGE_URL}#/${route}`);
  await page.locator(`[data-page="${route}"]`).waitFor();
}

const imagesLoaded = (page: Page, selector: string) =>
  page.waitForFunction(
    (s) => {
      const images = [...document.querySelectorAll<HTMLImageElement>(s)];
      return images.length > 0 && images.every((i) => i.complete && i.naturalWidth > 0);
    },
    selector,
    { timeout: 60_000 },
  );

async function clean(hosted: HostedPage, name: string) {
  expect(await accessibilityProblems(hosted.page)).toEqual([]);
  await screenshot(hosted.page, name);
  expect(hosted.problems).toEqual([]);
}

describe('the other pages in Chromium', () => {
  it('news: an image from the game network, a link opened outside, no form left', async () => {
    const hosted = await signedIn();
    const { page, host } = hosted;
    await openRoute(page, 'news');
    await page.locator('.news-body a').waitFor();
    await imagesLoaded(page, 'img.news-hero, img.news-thumb');
    expect(await page.evaluate(() => document.forms.length)).toBe(0);
    // By keyboard: the link is reachable by Tab and opens with Enter.
    await page.locator('.news-body a').focus();
    await page.keyboard.press('Enter');
    await until(() => host.openerLog.length === 1, 'the article link to reach the opener');
    expect(host.openerLog).toEqual([`https://${imageHost}/notes`]);
    await page.locator('.news-body a').click({ button: 'middle' });
    await until(() => host.openerLog.length === 2, 'the middle click to reach the opener');
    expect(new URL(page.url()).hash).toBe('#/news');
    await clean(hosted, 'news');
    await hosted.context.close();
  });

  it('server: avatars from the avatar service', async () => {
    const hosted = await signedIn();
    await openRoute(hosted.page, 'server');
    await hosted.page.getByText('Serveur en ligne').waitFor();
    await imagesLoaded(hosted.page, 'img.server-avatar');
    expect(await hosted.page.getByText('AL', { exact: true }).isVisible()).toBe(true);
    await clean(hosted, 'server');
    await hosted.context.close();
  });

  it('profiles and settings: a switch by Space is saved', async () => {
    const hosted = await signedIn();
    const { page, host } = hosted;
    await openRoute(page, 'profiles');
    await page.getByText('Java 21.0.5 détecté', { exact: false }).waitFor();
    await clean(hosted, 'profiles');

    await openRoute(page, 'settings');
    await page.getByText('Système détecté : Linux 6.8 · 8 cœurs · 16 GB RAM.', { exact: false }).waitFor();
    const delta = page.getByRole('switch', { name: 'Delta updates' });
    await delta.focus();
    await page.keyboard.press('Space');
    await until(
      () =>
        (host.file().settings as { general?: { deltaUpdates?: boolean } } | undefined)?.general?.deltaUpdates === false,
      'the switch to reach the store file',
    );
    expect(await delta.getAttribute('aria-checked')).toBe('false');
    await clean(hosted, 'settings');
    await hosted.context.close();
  });

  it('support: probes, report, upload and the code copied to the clipboard', async () => {
    const hosted = await signedIn();
    const { page, context } = hosted;
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: PAGE_URL.replace(/\/$/, '') });
    await openRoute(page, 'support');
    const allOk = page.getByText('✅ Tous les services sont accessibles.', { exact: false });
    await allOk.waitFor();
    await page.getByRole('button', { name: 'Générer un rapport de support' }).click();
    await page.getByText('Taille: 2.9 Mo').waitFor();
    // The marks are drawn by the font the page ships for them (an empty box would be the text's own
    // font), and by none of the machine's.
    for (const text of [allOk, page.getByText('✅ Rapport généré avec succès', { exact: true })]) {
      const fonts = await fontsDrawing(page, text);
      expect(fonts.map((f) => f.family)).toContain('Noto Emoji');
      expect(fonts.filter((f) => !f.shipped)).toEqual([]);
    }
    await page.getByRole('button', { name: 'Envoyer au support Orvex' }).click();
    await page.getByText('OU-7F3K', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Copier le code' }).click();
    await page.getByText('Code copié !').waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('OU-7F3K');
    await clean(hosted, 'support');
    await hosted.context.close();
  });

  it('admin: the empty console', async () => {
    const hosted = await signedIn();
    await openRoute(hosted.page, 'admin');
    await hosted.page.getByText('Renseigne la clé admin puis lance une vérification.').waitFor();
    await clean(hosted, 'admin');
    await hosted.context.close();
  });

  it('notices: under the title bar, clear of the window buttons, however many', async () => {
    const hosted = await signedIn();
    const { page, host } = hosted;
    await page.clock.install();
    await openRoute(page, 'admin');
    // The page's clock stands still from here: the five notices stay however long the clicks take.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
    const refresh = page.getByRole('button', { name: /Rafraîchir/ });
    for (let i = 0; i < 5; i++) await refresh.click();
    const notices = page.locator('.notice', { hasText: 'Clé admin requise.' });
    await notices.nth(4).waitFor();
    const titleBar = (await page.locator('.titlebar').boundingBox())!;
    for (const notice of await notices.all()) {
      expect((await notice.boundingBox())!.y).toBeGreaterThanOrEqual(titleBar.y + titleBar.height);
    }
    // Whatever is drawn at the middle of each window button is that button.
    const reachable = await page.evaluate(() =>
      [...document.querySelectorAll('.win-btn')].map((button) => {
        const r = button.getBoundingClientRect();
        return button.contains(document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2));
      }),
    );
    expect(reachable).toEqual([true, true, true]);
    expect(await page.locator('.notice').count()).toBe(5);
    await screenshot(page, 'notices');
    await page.clock.resume();
    // A real click, which a notice over the button would take.
    await page.getByRole('button', { name: 'close' }).click();
    await until(() => host.windowLog.includes('close'), 'the close call');
    expect(hosted.problems).toEqual([]);
    await hosted.context.close();
  });

  it('the wizard by keyboard alone', async () => {
    const hosted = await signedIn(false);
    const { page, host } = hosted;
    await openRoute(page, 'wizard');
    const press = async (key: string) => page.keyboard.press(key);
    // The focused element if it matches, else Tab until one does.
    const tabTo = async (match: (text: string, role: string) => boolean, what: string) => {
      for (let i = 0; i < 40; i++) {
        const [text, role] = await page.evaluate(() => {
          const e = document.activeElement as HTMLElement | null;
          const label = e?.closest('label')?.textContent ?? '';
          return [`${e?.textContent ?? ''}${label}`, e?.getAttribute('type') ?? e?.tagName.toLowerCase() ?? ''];
        });
        if (match(text, role)) return;
        await press('Tab');
      }
      throw new Error(`no focusable ${what}`);
    };
    await tabTo((text, role) => role === 'checkbox' && text.includes("J'ai lu"), 'terms box');
    await press('Space');
    await tabTo((text, role) => role === 'checkbox' && text.includes('Je déclare'), 'age box');
    await press('Space');
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'wizard-privacy');
    for (const title of ['Langue', 'Java Runtime', 'Mémoire RAM']) {
      await tabTo((text) => text.includes('Continuer →'), 'continue button');
      await press('Enter');
      await page.getByRole('heading', { name: title }).waitFor();
    }
    // At the window's default size the last step's two buttons keep their labels on one line each.
    expect(await textLines(page, '.wizard-buttons .ou-btn')).toEqual([1, 1]);
    await tabTo((text) => text.startsWith('8 Go'), '8 Go choice');
    await press('Enter');
    await tabTo((text) => text.includes('Terminer et jouer'), 'finish button');
    await press('Enter');
    await page.waitForURL(/#\/home$/);
    const stored = host.file().settings as { setupCompleted: boolean; java: { maxMemoryMb: number; path: string } };
    expect(stored).toMatchObject({ setupCompleted: true, java: { maxMemoryMb: 8192, path: java21.path } });
    expect(hosted.problems).toEqual([]);
    await hosted.context.close();
  });
});
