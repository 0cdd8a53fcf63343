import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  apiGet,
  apiUrl,
  checkBaseUrl,
  compareVersions,
  envelopeErrorText,
  fetchAuthSession,
  fetchManifest,
  fetchMySanctions,
  fetchReadiness,
  fetchMetrics,
  fetchNews,
  fetchSanctionStatusOrNull,
  isNewerVersion,
  toApiError,
} from '.';
import { errorText } from '../lib/errorText';
import { json, stubFetch } from './testing/fetchStub';

const MAINTENANCE = 'Le serveur Orvex Ulmar est en maintenance. Réessayez dans quelques minutes.';
const SERVER_ERROR = 'Erreur serveur Orvex Ulmar. Le staff a été notifié. Réessayez plus tard.';
const UNREACHABLE = 'Impossible de contacter le serveur Orvex Ulmar. Vérifiez votre connexion internet.';
const INVALID = 'Réponse API invalide';

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('apiGet', () => {
  it.each([
    ['data null is a value', 200, { success: true, data: null }, { value: null }],
    ['data is returned', 200, { success: true, data: { a: 1 } }, { value: { a: 1 } }],
    ['success false with error.message', 200, { success: false, error: { message: 'M' } }, { error: 'M' }],
    ['success false with an error text', 200, { success: false, error: 'E' }, { error: 'E' }],
    ['success false with only message', 200, { success: false, message: 'N' }, { error: 'N' }],
    ['no data', 200, { success: true }, { error: INVALID }],
    ['an HTML page', 200, '<html>hello</html>', { error: INVALID }],
    ['an array body', 200, [1, 2], { error: INVALID }],
    ['503 whatever the body says', 503, { message: 'ignored' }, { error: MAINTENANCE }],
    ['502', 502, { message: 'ignored' }, { error: SERVER_ERROR }],
    ['500', 500, '', { error: SERVER_ERROR }],
    ['404 with message', 404, { message: 'M' }, { error: 'M' }],
    ['404 with an error text', 404, { error: 'E' }, { error: 'E' }],
    ['404 with error.message', 404, { error: { message: 'M' } }, { error: 'M' }],
    ['404 message before error', 404, { message: 'first', error: 'second' }, { error: 'first' }],
    ['404 without a text', 404, { error: { code: 7 } }, { error: 'Erreur HTTP 404' }],
    ['401 with an HTML body', 401, '<html/>', { error: 'Erreur HTTP 401' }],
  ])('%s', async (_name, status, body, expected) => {
    stubFetch(() => json(status, body));
    const call = apiGet('/api/status');
    if ('value' in expected) await expect(call).resolves.toEqual(expected.value);
    else await expect(call).rejects.toThrow(new Error(expected.error));
  });

  it('sends no cookies, skips the cache, follows no redirect and leaves absent query keys out', async () => {
    const log = stubFetch(() => json(200, { success: true, data: [] }));
    await fetchNews();
    await fetchNews(3);
    expect(log.map((r) => r.url)).toEqual([apiUrl('/api/news'), apiUrl('/api/news?limit=3')]);
    expect(log[0]).toMatchObject({ method: 'GET', credentials: 'omit', cache: 'no-store', redirect: 'error' });
    expect(log[0]!.headers.Authorization).toBeUndefined();
  });

  it('a refused connection gives the unreachable text', async () => {
    stubFetch(() => 'refuse');
    await expect(apiGet('/health')).rejects.toThrow(UNREACHABLE);
  });

  it('a reply that never comes gives the unreachable text after 20 s, not before', async () => {
    vi.useFakeTimers();
    stubFetch(() => 'hang');
    let settled: string | undefined;
    apiGet('/api/status').catch((e: Error) => (settled = e.message));
    await vi.advanceTimersByTimeAsync(19_999);
    expect(settled).toBeUndefined();
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(UNREACHABLE);
  });
});

describe('endpoints', () => {
  it('fetchManifest asks with the platform and refresh only when given', async () => {
    const log = stubFetch(() => json(200, { success: true, data: { version: '1' } }));
    await fetchManifest();
    await fetchManifest('linux-x64');
    await fetchManifest('linux-x64', true);
    await fetchManifest(undefined, true);
    expect(log.map((r) => r.url)).toEqual([
      apiUrl('/api/manifest'),
      apiUrl('/api/manifest?platform=linux-x64'),
      apiUrl('/api/manifest?platform=linux-x64&refresh=1'),
      apiUrl('/api/manifest?refresh=1'),
    ]);
  });

  it('fetchManifest keeps the text of data exactly as received', async () => {
    const data = '{ "version":"1.0.2" ,"minimum": 1.0, "big":9007199254740993, "name":"\\u00e9", "list":[ 1 ,{}] }';
    const cases = [
      { body: `{"success":true,"data":${data}}`, raw: data },
      // The last of repeated members, as the parser keeps it.
      { body: `{"data":{"version":"0"},"success":true,\n "data" : ${data} }`, raw: data },
    ];
    for (const { body, raw } of cases) {
      stubFetch(() => new Response(body, { status: 200 }));
      const { manifest, manifestRaw } = await fetchManifest();
      expect(manifestRaw).toBe(raw);
      expect(manifest.version).toBe('1.0.2');
    }
  });

  it('fetchAuthSession puts the flow id in one path segment', async () => {
    const log = stubFetch(() => json(200, { success: true, data: { status: 'pending' } }));
    await fetchAuthSession('a/b c?d');
    expect(log[0]!.url).toBe(apiUrl('/api/auth/session/a%2Fb%20c%3Fd'));
  });

  it('fetchMySanctions posts JSON under the envelope rule', async () => {
    const log = stubFetch(() => json(200, { success: true, data: { warnings: 2 } }));
    await expect(fetchMySanctions('u-1', 'tok')).resolves.toEqual({ warnings: 2 });
    expect(log[0]).toMatchObject({ method: 'POST', url: apiUrl('/api/player/me/sanctions') });
    expect(JSON.parse(log[0]!.body!)).toEqual({ uuid: 'u-1', accessToken: 'tok' });
    expect(log[0]!.headers['Content-Type']).toBe('application/json');
    stubFetch(() => json(200, { success: false, data: {} }));
    await expect(fetchMySanctions('u', 't')).rejects.toThrow(INVALID);
  });

  it('staff calls send the key as given and need only data', async () => {
    const log = stubFetch(() => json(200, { success: false, data: { ok: 1 } }));
    await expect(fetchReadiness('key-1')).resolves.toEqual({ ok: 1 });
    await expect(fetchReadiness('key-1', false)).resolves.toEqual({ ok: 1 });
    await expect(fetchMetrics('key-2')).resolves.toEqual({ ok: 1 });
    expect(log.map((r) => [r.url, r.headers.Authorization])).toEqual([
      [apiUrl('/api/admin/metrics/readiness?deep=1'), 'key-1'],
      [apiUrl('/api/admin/metrics/readiness'), 'key-1'],
      [apiUrl('/api/admin/metrics'), 'key-2'],
    ]);
    stubFetch(() => json(200, { success: true }));
    await expect(fetchReadiness('k')).rejects.toThrow('Réponse readiness invalide');
    await expect(fetchMetrics('k')).rejects.toThrow('Réponse métriques invalide');
  });

  it('the deep readiness call waits 30 s', async () => {
    vi.useFakeTimers();
    stubFetch(() => 'hang');
    let settled = false;
    fetchReadiness('k').catch(() => (settled = true));
    await vi.advanceTimersByTimeAsync(29_999);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
  });

  it('fetchSanctionStatusOrNull never throws', async () => {
    stubFetch(() => json(500, {}));
    await expect(fetchSanctionStatusOrNull('Steve')).resolves.toBeNull();
  });
});

describe('failure texts', () => {
  it('envelopeErrorText picks error, error.message, message, then the fallback', () => {
    expect(envelopeErrorText('text', 'F')).toBe('F');
    expect(envelopeErrorText({ error: '' }, 'F')).toBe('');
    expect(envelopeErrorText({ error: { message: '' }, message: 'm' }, 'F')).toBe('m');
    expect(envelopeErrorText({}, 'F')).toBe('F');
  });

  it('toApiError keeps an Error and names anything else', () => {
    const own = new Error('own');
    expect(toApiError(own)).toBe(own);
    expect(toApiError(42).message).toBe('Erreur réseau inconnue');
  });

  it('errorText gives message, text, else JSON', () => {
    expect(errorText(new Error('m'), 'F')).toBe('m');
    expect(errorText(new Error(''), 'F')).toBe('F');
    expect(errorText('t', 'F')).toBe('t');
    expect(errorText({ code: 1 }, 'F')).toBe('{"code":1}');
    expect(errorText(undefined, 'F')).toBe('F');
  });
});

describe('base URL', () => {
  const name = 'ORVEX_BACKEND_BASE_URL';
  const production = `Configuration API production invalide: ${name} doit valoir https://api.orvex.test sans chemin.`;
  it.each([
    ['https://api.orvex.test', 'https://api.orvex.test'],
    ['https://api.orvex.test/', 'https://api.orvex.test'],
    ['not a url', `Configuration API invalide: ${name}=not a url`],
    ['http://api.orvex.test', production],
    ['https://other.test', production],
    ['https://api.orvex.test/api', production],
    ['https://api.orvex.test/?x=1', production],
    ['https://api.orvex.test?', production],
    ['https://api.orvex.test/#top', production],
  ])('%s', (value, expected) => {
    if (expected.startsWith('https://')) expect(checkBaseUrl(name, value, 'api.orvex.test')).toBe(expected);
    else expect(() => checkBaseUrl(name, value, 'api.orvex.test')).toThrow(new Error(expected));
  });
});

describe('versions', () => {
  it.each([
    ['1.2', '1.2.0', 0],
    ['1.10.0', '1.9.9', 1],
    ['2.0.10-beta', '2.0.10', 0],
    ['2.0.10+build.5', '2.0.9', 1],
    ['01.2', '1.2', 0],
    ['9007199254740993', '9007199254740992', 1],
    ['1.9007199254740992', '1.9007199254740993', -1],
    ['18446744073709551615', '18446744073709551614', 1],
    ['18446744073709551616', '1', null],
    ['v1.2', '1.2', null],
    ['1..2', '1.2', null],
    ['', '1', null],
  ])('%s against %s', (a, b, order) => {
    expect(compareVersions(a, b)).toBe(order);
  });

  it.each([
    ['2.0.11', '2.0.10', true],
    ['2.0.10', '2.0.10', false],
    ['2.0.9', '2.0.10', false],
    ['v2', '2.0.10', true],
    ['v2', 'v2', false],
    ['', '1', false],
    ['1', '', false],
    [null, '1', false],
  ])('isNewerVersion(%s, %s)', (candidate, reference, newer) => {
    expect(isNewerVersion(candidate, reference)).toBe(newer);
  });
});
