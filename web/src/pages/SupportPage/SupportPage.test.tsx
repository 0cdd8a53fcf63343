import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, stubFetch, type Answer } from '../../api/testing/fetchStub';
import { useAuthStore } from '../../auth/authStore';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { freshStores } from '../../testing/resetStores';
import { flush, renderPage } from '../../testing/renderPage';
import SupportPage, { formatReportSize } from './index';

const reportResult = (zipPath: string) => ({
  zipPath,
  fileCount: 7,
  totalSizeBytes: 1500,
  includesLauncherLogs: true,
  includesMinecraftLogs: false,
  includesCrashReports: true,
  includesSystemInfo: true,
});

let host: ReturnType<typeof installFakeHost>;
beforeEach(() => {
  freshStores();
  host = installFakeHost();
});
afterEach(() => {
  cleanup();
  host.remove();
  vi.unstubAllGlobals();
});

const healthy = (path: string): Answer =>
  path === '/health' ? json(200, { success: true, data: { checks: { db: 'ok' } } }) : json(200, 'anything');

async function open() {
  renderPage('/support', <SupportPage />);
  await flush();
}

const row = (label: string) => screen.getByText(label).closest('li')!;

describe('connectivity test', () => {
  it('probes the four paths one after another, each once the previous has ended', async () => {
    const waiting: { path: string; answer: (a: Response) => void }[] = [];
    vi.stubGlobal('fetch', (url: string) => {
      return new Promise<Response>((resolve) => waiting.push({ path: new URL(url).pathname, answer: resolve }));
    });
    await open();
    const seen: string[] = [];
    for (const path of ['/health', '/api/manifest', '/api/status', '/api/news']) {
      await flush();
      expect(waiting.map((w) => w.path)).toEqual([path]);
      seen.push(path);
      waiting.shift()!.answer(healthy(path) as Response);
    }
    await flush();
    expect(waiting).toEqual([]);
    expect(seen).toHaveLength(4);
    expect(screen.getByText(/^✅ Tous les services sont accessibles/)).toBeTruthy();
    expect(screen.getByText('Tous les services principaux répondent.')).toBeTruthy();
  });

  it('a partial health report passes with its warning; a 404 is the HTTP client’s error', async () => {
    stubFetch((r) => {
      const path = new URL(r.url).pathname;
      if (path === '/health') return json(200, { success: true, data: { checks: { db: 'ok', cache: 'degraded' } } });
      if (path === '/api/news') return json(404, { message: 'nope' });
      return json(200, '');
    });
    await open();
    expect(row('Services Orvex').dataset.status).toBe('ok');
    expect(row('Services Orvex').textContent).toContain('Maintenance ou service partiel détecté.');
    expect(row('Flux de news').dataset.status).toBe('error');
    expect(row('Flux de news').textContent).toContain('Erreur HTTP 404');
    expect(row('Manifest modpack').textContent).toMatch(/\d+ ms$/);
    expect(screen.getByText(/^⚠️ Un ou plusieurs services sont indisponibles/)).toBeTruthy();
  });
});

describe('support report', () => {
  it.each([
    [1500, '1.5 Ko'],
    [3_000_000, '2.9 Mo'],
    [800, '800 octets'],
    [1024, '1.0 Ko'],
    [1_048_576, '1.0 Mo'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(formatReportSize(bytes)).toBe(text);
  });

  it('without a user name the upload sends only the path; the code stays after a new report', async () => {
    stubFetch((r) => healthy(new URL(r.url).pathname));
    let n = 0;
    host.handle('generate_support_report', () => reportResult(`/data/report-${++n}.zip`));
    host.handle('upload_support_report', () => ({ code: 'OU-4242', message: 'ok' }));
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Générer un rapport de support' }));
    await flush();
    expect(await screen.findByText('Rapport généré : 7 fichiers (1.5 Ko)')).toBeTruthy();
    expect(screen.getByText('Logs Minecraft: ✗')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Envoyer au support Orvex' }));
    await flush();
    expect(host.calls.find((c) => c.cmd === 'upload_support_report')!.args).toEqual({ zipPath: '/data/report-1.zip' });
    expect(screen.getByText('OU-4242')).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Générer un rapport de support' }));
    await flush();
    expect(screen.getByText('/data/report-2.zip')).toBeTruthy();
    expect(screen.getByText('OU-4242')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Envoyer au support Orvex' })).toBeNull();
  });

  it('with a user name the upload names it', async () => {
    stubFetch((r) => healthy(new URL(r.url).pathname));
    useAuthStore.setState({ state: { ...useAuthStore.getState().state, username: 'Steve' } });
    host.handle('generate_support_report', () => reportResult('/r.zip'));
    host.handle('upload_support_report', () => ({ code: 'C', message: '' }));
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Générer un rapport de support' }));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Envoyer au support Orvex' }));
    await flush();
    expect(host.calls.find((c) => c.cmd === 'upload_support_report')!.args).toEqual({
      zipPath: '/r.zip',
      mcUsername: 'Steve',
    });
  });

  it.each([
    [
      'a refused clipboard',
      () => Promise.reject(new DOMException('denied', 'NotAllowedError')),
      'Impossible de copier le code',
    ],
    ['a granted clipboard', () => Promise.resolve(), 'Code copié !'],
  ])('%s shows its notice', async (_name, writeText, notice) => {
    stubFetch((r) => healthy(new URL(r.url).pathname));
    const clipboardWrite = vi.fn(writeText);
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText: clipboardWrite } });
    host.handle('generate_support_report', () => reportResult('/r.zip'));
    host.handle('upload_support_report', () => ({ code: 'C-1', message: '' }));
    await open();
    fireEvent.click(screen.getByRole('button', { name: 'Générer un rapport de support' }));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Envoyer au support Orvex' }));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: /Copier le code/ }));
    await flush();
    expect(await screen.findByText(notice)).toBeTruthy();
    expect(clipboardWrite).toHaveBeenCalledWith('C-1');
  });

  it('a failed generation shows the host’s text; the last modpack error is listed', async () => {
    stubFetch((r) => healthy(new URL(r.url).pathname));
    const { useModpackStore } = await import('../../stores/modpackStore');
    useModpackStore.setState({ error: 'Hash invalide' });
    host.handle('generate_support_report', () => {
      throw new Error('Disque plein');
    });
    await open();
    expect(screen.getByText('Dernière erreur détectée')).toBeTruthy();
    expect(screen.getByText('Dernière erreur modpack')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Générer un rapport de support' }));
    await flush();
    expect(await screen.findByText('Disque plein')).toBeTruthy();
  });
});
