import { cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, stubFetch, type Answer, type LoggedRequest } from '../../api/testing/fetchStub';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { freshStores } from '../../testing/resetStores';
import { flush, renderPage } from '../../testing/renderPage';
import { ADMIN_KEY_STORE_KEY } from './adminKey';
import AdminPage from './index';
import { modLoaderLabel, statusPillClass, statusText } from './status';

const report = {
  overall: 'ready',
  generatedAt: '2026-12-01T10:00:00Z',
  launcher: { version: '2.0.10', expectedVersion: '2.0.10', versionOk: true, platforms: ['a', 'b'], urlChecks: {} },
  checks: { feed: 'ok', bridge: 'mystery' },
  vantorBridge: { reachable: true, configured: true, httpStatus: 200 },
};
const metrics = {
  totalRequests: 12,
  totalErrors: 1,
  errorRate: 0.083,
  avgResponseMs: 40,
  activeAuthFlows: 0,
  routes: [],
};

let host: ReturnType<typeof installFakeHost>;
beforeEach(() => {
  freshStores();
  localStorage.clear();
  host = installFakeHost();
});
afterEach(() => {
  cleanup();
  host.remove();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

function backend(
  answer: (r: LoggedRequest) => Answer = (r) =>
    json(200, { success: true, data: r.url.includes('readiness') ? report : metrics }),
) {
  return stubFetch(answer);
}

async function open() {
  renderPage('/admin', <AdminPage />);
  await flush();
}

async function refreshWith(key: string) {
  fireEvent.change(screen.getByLabelText('API key backend'), { target: { value: key } });
  fireEvent.click(screen.getByRole('button', { name: /Rafraîchir/ }));
  await flush();
}

const card = (title: string) => screen.getByRole('region', { name: title });

describe('the staff key at rest', () => {
  it.each<[string, () => Promise<unknown> | void]>([
    ['the store file', () => host.invoke('plugin:store|set', { key: ADMIN_KEY_STORE_KEY, value: 'plain-key' })],
    ['local storage', () => localStorage.setItem(ADMIN_KEY_STORE_KEY, 'plain-key')],
  ])('a plain key left in %s is stored encrypted, removed from local storage, and used', async (_where, arrange) => {
    await arrange();
    const log = backend();
    await open();
    const stored = host.file()[ADMIN_KEY_STORE_KEY] as { value: string; encrypted: boolean };
    expect(stored.encrypted).toBe(true);
    expect(await host.invoke('decrypt_token', { encrypted: stored.value })).toBe('plain-key');
    expect(JSON.stringify(host.file())).not.toContain('plain-key');
    expect(localStorage.getItem(ADMIN_KEY_STORE_KEY)).toBeNull();
    expect(log.map((r) => r.headers.Authorization)).toEqual(['plain-key', 'plain-key']);
    expect(within(card('État global')).getByText('READY').className).toBe('status-pill success');
  });

  // A vault that would answer a key for anything: only a record marked encrypted (the boolean) is
  // ever given to it.
  it.each([
    ['no encrypted mark', { value: 'enc:abc' }, false],
    ['the mark as a text', { value: 'enc:abc', encrypted: 'true' }, false],
    ['the mark', { value: 'enc:abc', encrypted: true }, true],
  ])('a stored record with %s: decrypted and used %s', async (_case, record, used) => {
    host.handle('decrypt_token', () => 'staff-key');
    await host.invoke('plugin:store|set', { key: ADMIN_KEY_STORE_KEY, value: record });
    const log = backend();
    await open();
    const decrypts = host.calls.filter((c) => c.cmd === 'decrypt_token');
    expect(decrypts.length).toBe(used ? 1 : 0);
    expect(screen.getByLabelText<HTMLInputElement>('API key backend').value).toBe(used ? 'staff-key' : '');
    expect(log.map((r) => r.headers.Authorization)).toEqual(used ? ['staff-key', 'staff-key'] : []);
  });

  it('a key that no longer decrypts opens an empty console and calls nothing', async () => {
    const value = await host.invoke('encrypt_token', { token: 'k' });
    await host.invoke('plugin:store|set', { key: ADMIN_KEY_STORE_KEY, value: { value, encrypted: true } });
    host.vault.replaceKey();
    const log = backend();
    await open();
    expect(log).toHaveLength(0);
    expect(screen.getByLabelText<HTMLInputElement>('API key backend').value).toBe('');
    expect(screen.getByText('Renseigne la clé admin puis lance une vérification.')).toBeTruthy();
  });

  it('a failed encryption shows its text and makes no call', async () => {
    host.vault.failEncrypt = true;
    const log = backend();
    await open();
    await refreshWith('secret');
    const text = 'Stockage sécurisé indisponible : la clé admin n’a pas été enregistrée.';
    expect(screen.getByText(text, { selector: '.admin-error' })).toBeTruthy();
    expect(log).toHaveLength(0);
    expect(host.file()[ADMIN_KEY_STORE_KEY]).toBeUndefined();
  });

  it('an empty key asks for one', async () => {
    const log = backend();
    await open();
    await refreshWith('   ');
    expect(await screen.findByText('Clé admin requise.')).toBeTruthy();
    expect(log).toHaveLength(0);
  });
});

describe('refresh', () => {
  it('sends the key exactly as the Authorization header, deep by default', async () => {
    const log = backend();
    await open();
    await refreshWith('  staff-key  ');
    expect(log.map((r) => [new URL(r.url).pathname, new URL(r.url).search, r.headers.Authorization])).toEqual([
      ['/api/admin/metrics/readiness', '?deep=1', 'staff-key'],
      ['/api/admin/metrics', '', 'staff-key'],
    ]);
  });

  it('deep off: no deep parameter, 20 s, and the downloads card asks for the deep mode', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
    let hang = false;
    const log = backend((r) =>
      hang && r.url.includes('readiness')
        ? 'hang'
        : json(200, { success: true, data: r.url.includes('readiness') ? report : metrics }),
    );
    await open();
    fireEvent.click(screen.getByLabelText('Vérification profonde des URLs de téléchargement'));
    await refreshWith('k');
    expect(new URL(log[0]!.url).search).toBe('');
    expect(
      within(card('Téléchargements publics')).getByText('Active le mode profond pour contrôler les URLs.'),
    ).toBeTruthy();

    // The time-outs: 20 s without deep, 30 s with it.
    hang = true;
    fireEvent.click(screen.getByRole('button', { name: /Rafraîchir/ }));
    await flush(19_900);
    expect(screen.getByRole('button', { name: /Vérification…/ })).toBeTruthy();
    await flush(200);
    expect(screen.getByRole('button', { name: /Rafraîchir/ })).toBeTruthy();
    fireEvent.click(screen.getByLabelText('Vérification profonde des URLs de téléchargement'));
    fireEvent.click(screen.getByRole('button', { name: /Rafraîchir/ }));
    await flush(20_100);
    expect(screen.getByRole('button', { name: /Vérification…/ })).toBeTruthy();
    await flush(10_000);
    expect(screen.getByRole('button', { name: /Rafraîchir/ })).toBeTruthy();
  });

  it('a failing metrics call leaves both cards as they were', async () => {
    let failMetrics = false;
    backend((r) => {
      if (r.url.includes('readiness'))
        return json(200, { success: true, data: { ...report, overall: failMetrics ? 'down' : 'ready' } });
      return failMetrics ? json(401, { message: 'Clé refusée' }) : json(200, { success: true, data: metrics });
    });
    await open();
    await refreshWith('k');
    expect(within(card('Santé API')).getByText('12')).toBeTruthy();
    failMetrics = true;
    fireEvent.click(screen.getByRole('button', { name: /Rafraîchir/ }));
    await flush();
    expect(screen.getByText('Clé refusée', { selector: '.admin-error' })).toBeTruthy();
    expect(within(card('État global')).getByText('READY')).toBeTruthy();
    expect(within(card('Santé API')).getByText('12')).toBeTruthy();
    expect(within(card('Santé API')).getByText('8%')).toBeTruthy();
  });

  it('a report without modpack shows dashes; unknown checks a warning with a dash', async () => {
    backend();
    await open();
    await refreshWith('k');
    const checks = card('Checks lancement');
    expect(within(checks).getByText('OK').className).toBe('status-pill success');
    const unknown = within(checks).getByText('bridge').parentElement!.querySelector('.status-pill')!;
    expect([unknown.className, unknown.textContent]).toEqual(['status-pill warning', '—']);
    const global = card('État global');
    expect(within(global).getByText('Cible').nextElementSibling!.textContent).toBe('— · —');
    expect(within(global).getByText('Modpack').nextElementSibling!.textContent).toBe('—');
  });
});

describe('status words', () => {
  it.each([
    ['ok', 'OK', 'status-pill success'],
    ['ready', '—', 'status-pill success'],
    ['down', 'DOWN', 'status-pill danger'],
    ['blocked', '—', 'status-pill danger'],
    ['degraded', 'DÉGRADÉ', 'status-pill warning'],
    ['strange', '—', 'status-pill warning'],
  ])('%s → %s, %s', (status, text, pill) => {
    expect([statusText(status), statusPillClass(status)]).toEqual([text, pill]);
  });

  it.each([
    [undefined, '—'],
    [{ modLoader: { label: 'Forge 47.2.0 (vérifié)' } }, 'Forge 47.2.0 (vérifié)'],
    [{ modLoader: { type: 'neoforge', version: '21.1' } }, 'NeoForge 21.1'],
    [{ modLoader: { type: 'other', version: '1' } }, 'Vanilla 1'],
    [{ forge: '47.2.0' }, 'Forge 47.2.0'],
    [{}, '—'],
  ])('mod loader of %j is %s', (modpack, label) => {
    expect(modLoaderLabel(modpack)).toBe(label);
  });
});
