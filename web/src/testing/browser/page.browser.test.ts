import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Browser } from 'playwright-core';
import {
  accessibilityProblems,
  fontsDrawing,
  launchBrowser,
  openHostedPage,
  PAGE_URL,
  screenshot,
  StandIn,
  storeSignedInPlayer,
  until,
} from './harness';
import { manifestFixture } from '../../launch/testing/launchFixture';

const settings = __ORVEX_PAGE_SETTINGS__;
const session = (username: string, uuid: string) => ({
  status: 'success',
  session: { mode: 'microsoft', username, offlineUsername: '', uuid, accessToken: `access-${uuid}`, userType: 'msa' },
});
const ok = (data: unknown) => ({ body: { success: true, data } });

let standIn: StandIn;
let browser: Browser;

beforeAll(async () => {
  standIn = await StandIn.start();
  browser = await launchBrowser(standIn);
  await standIn.script('/api/status', [ok({ online: true, ping: 23, players: { online: 3, max: 50 } })]);
  // What the home page asks for once the frame shows it.
  await standIn.script('/api/news', [ok([])]);
  await standIn.script('/api/updates', [
    ok({
      version: '2.0.10',
      url: '',
      changelog: '',
      publishedAt: '2026-12-01T10:00:00Z',
      size: 0,
      sha256: '',
      platforms: [],
      critical: false,
      platformBuilds: {},
    }),
  ]);
  await standIn.script('/api/manifest', [ok(manifestFixture())]);
  await standIn.script('/api/player/sanctions/status', [ok({ ban: { active: false } })]);
});

afterAll(async () => {
  await browser?.close();
  await standIn?.stop();
});

describe('the built page in Chromium', () => {
  it('signs in with the keyboard, lands on the wizard, then runs the frame and its account menu', async () => {
    const { page, host, problems } = await openHostedPage(browser);
    await page.goto(PAGE_URL);
    await page.getByText('Serveur en ligne · 23 ms').waitFor();
    expect(await page.getByText('Serveur en ligne · 23 ms').getAttribute('class')).toBe('tag forest dot');
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'sign-in');

    await standIn.script('/api/auth/session/', [ok({ status: 'pending' }), ok(session('Steve', 'uuid-steve'))]);
    // Keyboard only: Tab to the main button and press Enter.
    for (let i = 0; i < 20; i++) {
      await page.keyboard.press('Tab');
      const name = await page.evaluate(() => document.activeElement?.textContent ?? '');
      if (name.includes('Se connecter avec Microsoft')) break;
    }
    await page.keyboard.press('Enter');
    await until(() => host.openerLog.length === 1, 'the sign-in page to be opened');
    const opened = new URL(host.openerLog[0]!);
    expect(`${opened.origin}${opened.pathname}`).toBe(`${settings.backendBaseUrl}/auth/microsoft`);
    const flowId = opened.searchParams.get('flowId')!;
    await page.waitForURL(/#\/wizard$/);
    const polls = standIn.requests.filter((r) => r.path.startsWith('/api/auth/session/'));
    expect(polls.map((r) => r.path)).toEqual([`/api/auth/session/${flowId}`, `/api/auth/session/${flowId}`]);
    expect(polls.every((r) => r.origin === 'https://page.test')).toBe(true);
    const file = host.file();
    expect((file.auth as { encrypted: boolean }).encrypted).toBe(true);
    expect(JSON.stringify(file)).not.toContain('access-uuid-steve');

    // Setup done (the wizard's part): after a reload, without the splash, the frame is reachable.
    await host.invoke('plugin:store|set', { key: 'settings', value: { setupCompleted: true } });
    await page.reload();
    await page.locator('[data-page="wizard"]').waitFor({ state: 'attached' });
    await page.evaluate(() => {
      location.hash = '#/home';
    });
    await page
      .getByRole('navigation')
      .waitFor()
      .catch(async (error: Error) => {
        const text = await page.evaluate(() => document.body.innerText).catch(() => '?');
        const calls = host.calls.slice(-8).map((c) => c.cmd);
        throw new Error(
          `${error.message}\nat ${page.url()}: ${text}\nproblems: ${problems.join(' | ')}\ncalls: ${calls.join(', ')}`,
        );
      });
    expect(await page.evaluate(() => (window as unknown as { __sawSplash?: boolean }).__sawSplash ?? false)).toBe(
      false,
    );
    expect(await page.locator('.titlebar').textContent()).toBe('Orvex Ulmar · Accueil');
    // As drawn: the space after the dot is kept by the layout, not only in the text.
    expect(await page.locator('.titlebar').innerText()).toBe('Orvex Ulmar · Accueil');
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'shell');

    // A second account through the menu.
    await standIn.script('/api/auth/session/', [ok(session('Alex', 'uuid-alex'))]);
    await page.locator('.account-toggle', { hasText: 'Steve' }).click();
    const add = page.getByRole('menuitem', { name: '＋ Ajouter un compte' });
    // The full-width plus is drawn by the font the page ships for it, not as an empty box.
    const fonts = await fontsDrawing(page, add);
    expect(fonts.map((f) => f.family)).toContain('Sawarabi Gothic');
    expect(fonts.filter((f) => !f.shipped)).toEqual([]);
    await add.click();
    await page.getByRole('button', { name: 'Ajouter un compte Microsoft' }).click();
    await until(() => host.openerLog.length === 2, 'the second sign-in page');
    expect(host.openerLog[1]).toMatch(/&prompt=select_account$/);
    await page.waitForURL(/#\/home$/);
    await page.locator('.account-toggle', { hasText: 'Alex' }).waitFor();

    await page.locator('.account-toggle', { hasText: 'Alex' }).click();
    await page.getByRole('menu').waitFor();
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'account-menu');
    await page.getByRole('menuitem', { name: /^Steve/ }).click();
    await page.locator('.account-toggle', { hasText: 'Steve' }).waitFor();
    await page.locator('.account-toggle', { hasText: 'Steve' }).click();
    await page.getByRole('menuitem', { name: 'Supprimer ce compte Alex' }).click();
    await until(() => (host.file().ou_accounts as unknown[]).length === 1, 'the removal to reach the file');

    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('shows the blocking critical-update modal over the frame', async () => {
    const { page, host, problems } = await openHostedPage(browser, {
      handlers: { check_for_update: () => ({ available: true, version: '9.0.0', critical: true, size: 1 }) },
    });
    // Signed in with setup done: straight to the frame.
    await storeSignedInPlayer(host);
    await page.goto(`${PAGE_URL}#/home`);
    const dialog = page.getByRole('dialog', { name: 'Mise à jour obligatoire' });
    await dialog.waitFor();
    expect(await page.locator('.update-banner').getAttribute('data-critical')).toBe('true');
    expect(await dialog.getByRole('button', { name: 'Installer la v9.0.0 & relancer' }).isVisible()).toBe(true);
    // The window buttons stay above the modal.
    await page.getByRole('button', { name: 'minimize' }).click();
    await until(() => host.windowLog.includes('minimize'), 'the minimise call');
    expect(await accessibilityProblems(page)).toEqual([]);
    await screenshot(page, 'critical-update');
    expect(problems).toEqual([]);
    await page.context().close();
  });
});
