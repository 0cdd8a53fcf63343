// Synchronise, launch and update in the built page, by keyboard, against the stand-in and the fake host.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser, Page } from 'playwright-core';
import { hostHandlers, manifestFixture, synced } from '../../launch/testing/launchFixture';
import type { Handler } from '../../native/testing/fakeHost';
import type { ManifestFile } from '../../native';
import {
  accessibilityProblems,
  launchBrowser,
  openHostedPage,
  PAGE_URL,
  screenshot,
  StandIn,
  storeSignedInPlayer,
  until,
  type HostedPage,
} from './harness';

const ok = (data: unknown) => ({ body: { success: true, data } });
const release = {
  version: '2.0.10',
  url: 'https://cdn.orvex.test/l',
  changelog: 'Corrections',
  publishedAt: '2026-12-01T10:00:00Z',
  size: 1,
  sha256: 'x',
  platforms: [],
  critical: false,
  platformBuilds: {},
};

// 81 mods and two files that are not mods.
const files: ManifestFile[] = [
  ...Array.from({ length: 81 }, (_, i) => ({
    path: `mods/mod-${i}-1.0.${i}.jar`,
    sha256: 'a'.repeat(64),
    size: 2048 + i,
    url: `https://cdn.orvex.test/${i}`,
    platforms: null,
  })),
  { path: 'config/a.toml', sha256: 'b'.repeat(64), size: 10, url: 'https://cdn.orvex.test/c', platforms: null },
  { path: 'options.txt', sha256: 'c'.repeat(64), size: 10, url: 'https://cdn.orvex.test/o', platforms: null },
];
const manifest = manifestFixture({ files });

let standIn: StandIn;
let browser: Browser;

beforeAll(async () => {
  standIn = await StandIn.start();
  browser = await launchBrowser(standIn);
  await standIn.script('/api/status', [ok({ online: true, ping: 23, players: { online: 3, max: 50 } })]);
  await standIn.script('/api/news', [
    ok([
      {
        id: 1,
        title: 'Saison 2',
        content: '<p>Nouveautés &amp; corrections</p>',
        category: 'Mise à jour',
        publishedAt: '2026-12-10T10:00:00Z',
      },
    ]),
  ]);
  await standIn.script('/api/updates', [ok(release)]);
  await standIn.script('/api/manifest', [ok(manifest)]);
  await standIn.script('/api/player/sanctions/status', [ok({ ban: { active: false } })]);
});

afterAll(async () => {
  await browser?.close();
  await standIn?.stop();
});

function playHandlers(over: Record<string, Handler> = {}): Record<string, Handler> {
  return hostHandlers({
    get_detailed_system_info: () => ({
      totalRamMb: 16384,
      availableRamMb: 9000,
      usedRamMb: 7000,
      cpuCores: 8,
      cpuName: 'Ryzen 7',
      osName: 'Linux',
      osArch: 'x64',
    }),
    check_for_update: () => ({ available: false, size: 0, critical: false }),
    is_minecraft_running: () => false,
    set_discord_presence_launching: () => undefined,
    clear_discord_presence: () => undefined,
    set_discord_presence_enabled: () => undefined,
    load_cached_signed_manifest: () => {
      throw new Error('Aucun manifest en cache');
    },
    ...over,
  });
}

// Signed in with setup done, on the home page.
async function openHome(handlers: Record<string, Handler>, route = '/home'): Promise<HostedPage> {
  const hosted = await openHostedPage(browser, { handlers });
  const { host, page } = hosted;
  await storeSignedInPlayer(host);
  await page.addInitScript(() => window.sessionStorage.setItem('ou-splash-shown', '1'));
  await page.goto(`${PAGE_URL}#${route}`);
  await page.locator(`[data-page="${route.slice(1)}"]`).waitFor({ state: 'attached' });
  return hosted;
}

// Tab until the control named `name` has the focus, then press Enter.
async function pressByKeyboard(page: Page, name: string): Promise<void> {
  for (let i = 0; i < 80; i++) {
    await page.keyboard.press('Tab');
    const focused = await page.evaluate(() => {
      const el = document.activeElement as HTMLElement | null;
      return el ? (el.getAttribute('aria-label') ?? el.textContent ?? '').trim() : '';
    });
    if (focused === name) {
      await page.keyboard.press('Enter');
      return;
    }
  }
  throw new Error(`no control named "${name}" reached by Tab`);
}

const launchReady = (page: Page) =>
  page.waitForFunction(() => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === 'Lancer le Jeu');
    return button !== undefined && !button.disabled;
  });

describe('playing from the built page', () => {
  it('synchronises with progress, then launches, by keyboard alone', async () => {
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    // Its handlers reach the page's host once the page is open.
    const hosted: HostedPage = await openHome(
      playHandlers({
        sync_modpack: async () => {
          hosted.host.emit('download_progress', {
            currentFile: 'mods/mod-1-1.0.1.jar',
            percentage: 42,
            downloaded: 42,
            total: 100,
            speed: 1572864,
            elapsed: 1,
            remaining: 61,
            completedFiles: 30,
            totalFiles: 81,
            status: 'downloading',
          });
          await gate;
          return synced;
        },
      }),
    );
    const { page, host, problems } = hosted;
    await launchReady(page);
    await page.getByText('Orvex Pack · Java 21 · 6144 Mo alloués · 83 fichiers').waitFor();
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'play-home');

    await pressByKeyboard(page, 'Synchroniser');
    const modal = page.getByRole('dialog');
    const bar = modal.getByRole('progressbar');
    await until(() => host.calls.some((c) => c.cmd === 'sync_modpack'), 'the sync command');
    await page.waitForFunction(
      () => document.querySelector('[role="dialog"] [role="progressbar"]')?.getAttribute('aria-valuenow') === '42',
    );
    expect(await bar.getAttribute('aria-valuemax')).toBe('100');
    await modal.getByText('1.5 Mo/s · ~2 min restantes').waitFor();
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'play-sync-progress');
    release();
    await modal.getByText('Synchronisation terminée.').waitFor();
    await page.getByText('Sync terminé · 1 téléchargés, 0 ignorés.').waitFor();
    await screenshot(page, 'play-sync-done');
    await pressByKeyboard(page, 'Fermer');
    await modal.waitFor({ state: 'detached' });

    await pressByKeyboard(page, 'Lancer le Jeu');
    await page.getByText('Minecraft est lancé.').waitFor();
    const launch = host.calls.find((c) => c.cmd === 'launch_minecraft')!.args.request as Record<string, unknown>;
    expect(launch.installPath).toBe('/data/modpacks/orvex/current');
    expect(typeof launch.manifestRaw).toBe('string');
    expect(host.calls.map((c) => c.cmd)).toContain('set_discord_presence_launching');
    await screenshot(page, 'play-launched');
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('shows the error modal when the host refuses the launch, and retries by keyboard', async () => {
    const { page, host, problems } = await openHome(
      playHandlers({
        launch_minecraft: () => {
          throw new Error("Minecraft est déjà lancé. Fermez la fenêtre actuelle avant d'en ouvrir une nouvelle.");
        },
      }),
    );
    await launchReady(page);
    await pressByKeyboard(page, 'Lancer le Jeu');
    const dialog = page.getByRole('dialog', { name: 'Lancement de Minecraft échoué' });
    await dialog.waitFor();
    await dialog
      .getByText(
        "Java n’a pas pu démarrer : Minecraft est déjà lancé. Fermez la fenêtre actuelle avant d'en ouvrir une nouvelle.",
      )
      .waitFor();
    await dialog
      .getByText('Vérifiez votre installation Java dans Paramètres. Essayez de réparer le modpack.')
      .waitFor();
    expect(host.calls.map((c) => c.cmd)).toContain('clear_discord_presence');
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'play-launch-refused');
    await pressByKeyboard(page, 'Réessayer');
    await until(() => host.calls.filter((c) => c.cmd === 'launch_minecraft').length === 2, 'the second launch');
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('lists the 81 mods of the pack on /modpack, 80 shown', async () => {
    const { page, problems } = await openHome(playHandlers(), '/modpack');
    await page.getByText('1 fichier(s) supplémentaire(s) masqué(s).').waitFor();
    expect(await page.getByText(/^mod \d+$/).count()).toBe(80);
    await page.getByText('83 fichier(s) · 165.18 Ko · Minecraft 1.20.1 · Forge 47.4.20', { exact: false }).waitFor();
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'play-modpack');
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('shows the updates page with the host and the release', async () => {
    const { page, problems } = await openHome(
      playHandlers({
        check_for_update: () => ({
          available: true,
          version: '2.1.0',
          size: 1,
          critical: true,
          notes: 'Correctif de sécurité',
        }),
      }),
      '/updates',
    );
    await page.getByText('Orvex Ulmar Launcher · v2.1.0').waitFor();
    await page
      .getByText(
        'Cette version (v2.1.0) est requise pour continuer à utiliser le launcher. Vous ne pouvez pas la reporter.',
      )
      .waitFor();
    await page.getByText('v2.0.10 (linux-x64)').waitFor();
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'play-updates');
    expect(problems).toEqual([]);
    await page.context().close();
  });
});
