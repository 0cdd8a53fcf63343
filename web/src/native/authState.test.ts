import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emptyAuthState, normalizeAuthState, type AuthState } from './authState';
import { decryptAuthState, decryptToken, encryptAuthState, encryptToken } from './tokens';
import { fakeVaultHandlers, installFakeBridge, type FakeBridge } from './testing/fakeBridge';

const microsoft: AuthState = {
  mode: 'microsoft',
  username: 'Steve',
  offlineUsername: '',
  uuid: 'a1b2',
  accessToken: 'access-1',
  refreshToken: 'refresh-1',
  expiresAt: '2030-01-01T00:00:00Z',
  xuid: '2535',
  userType: 'msa',
  clientId: 'client',
  email: 'steve@example.org',
};

const custom: AuthState = {
  mode: 'custom',
  username: 'Alex',
  offlineUsername: '',
  uuid: '',
  customToken: 'custom-1',
  role: 'staff',
  email: 'alex@example.org',
};

describe('normalizeAuthState', () => {
  const cases: { name: string; input: unknown; expected: AuthState }[] = [
    { name: 'missing state', input: undefined, expected: emptyAuthState },
    { name: 'not an object', input: 'microsoft', expected: emptyAuthState },
    { name: 'no mode', input: { username: 'x', accessToken: 't' }, expected: emptyAuthState },
    {
      name: 'offline mode',
      input: { mode: 'offline', username: 'Bob', offlineUsername: 'Bob' },
      expected: emptyAuthState,
    },
    { name: 'legacy mode', input: { mode: 'legacy', username: 'Bob' }, expected: emptyAuthState },
    {
      name: 'microsoft: offline name cleared, user type forced, foreign fields dropped',
      input: { ...microsoft, offlineUsername: 'Bob', userType: undefined, customToken: 'x', role: 'admin', extra: 1 },
      expected: microsoft,
    },
    {
      name: 'microsoft: encrypted flag copied',
      input: { mode: 'microsoft', username: 'S', uuid: 'u', accessToken: 'e', encrypted: true },
      expected: {
        mode: 'microsoft',
        username: 'S',
        offlineUsername: '',
        uuid: 'u',
        accessToken: 'e',
        userType: 'msa',
        encrypted: true,
      },
    },
    {
      name: 'custom: uuid and offline name cleared, microsoft fields dropped',
      input: {
        ...custom,
        uuid: 'u',
        offlineUsername: 'o',
        accessToken: 'a',
        xuid: '1',
        userType: 'msa',
        encrypted: false,
      },
      expected: { ...custom, encrypted: false },
    },
  ];
  it.each(cases)('$name', ({ input, expected }) => {
    expect(normalizeAuthState(input)).toStrictEqual({ ...expected });
  });
});

describe('token protection', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    bridge = installFakeBridge(fakeVaultHandlers());
  });
  afterEach(() => bridge.remove());

  const encryptCases: { name: string; input: AuthState; encryptedKeys: string[]; flag: boolean | undefined }[] = [
    {
      name: 'microsoft with both tokens',
      input: microsoft,
      encryptedKeys: ['accessToken', 'refreshToken'],
      flag: true,
    },
    {
      name: 'microsoft without refresh token',
      input: { ...microsoft, refreshToken: undefined },
      encryptedKeys: ['accessToken'],
      flag: true,
    },
    {
      name: 'microsoft with an empty access token',
      input: { ...microsoft, accessToken: '' },
      encryptedKeys: ['refreshToken'],
      flag: true,
    },
    {
      name: 'microsoft without tokens',
      input: { ...microsoft, accessToken: '', refreshToken: undefined },
      encryptedKeys: [],
      flag: undefined,
    },
    { name: 'custom with a token', input: custom, encryptedKeys: ['customToken'], flag: true },
    { name: 'custom with an empty token', input: { ...custom, customToken: '' }, encryptedKeys: [], flag: undefined },
    { name: 'signed out', input: emptyAuthState, encryptedKeys: [], flag: undefined },
  ];

  it.each(encryptCases)('encryptAuthState: $name', async ({ input, encryptedKeys, flag }) => {
    const out = (await encryptAuthState(input)) as unknown as Record<string, unknown>;
    const before = input as unknown as Record<string, unknown>;
    expect(out.encrypted).toBe(flag);
    for (const key of ['accessToken', 'refreshToken', 'customToken']) {
      if (encryptedKeys.includes(key)) {
        expect(out[key]).not.toBe(before[key]);
        expect(String(out[key])).not.toContain(String(before[key]));
        expect(await decryptToken(String(out[key]))).toBe(before[key]);
      } else {
        expect(out[key]).toBe(before[key]);
      }
    }
    expect(
      Object.keys(out)
        .filter((k) => k !== 'encrypted')
        .sort(),
    ).toEqual(
      Object.keys(before)
        .filter((k) => k !== 'encrypted')
        .sort(),
    );
    expect(bridge.calls.filter((c) => c.cmd === 'encrypt_token').map((c) => c.args.token)).toEqual(
      encryptedKeys.map((k) => before[k]),
    );
  });

  it('encrypts again with a fresh text at each save and round-trips', async () => {
    const first = await encryptAuthState(microsoft);
    const second = await encryptAuthState(microsoft);
    expect(first.accessToken).not.toBe(second.accessToken);
    expect(await decryptAuthState(first)).toStrictEqual({ ...microsoft, encrypted: false });
    const customBack = await decryptAuthState(await encryptAuthState(custom));
    expect(customBack).toStrictEqual({ ...custom, encrypted: false });
  });

  const unchangedCases: { name: string; input: AuthState }[] = [
    { name: 'encrypted flag missing', input: { ...microsoft, accessToken: '{"nonce":"1","ciphertext":"enc:a"}' } },
    { name: 'encrypted flag not exactly true', input: { ...custom, encrypted: 'true' as unknown as boolean } },
    { name: 'encrypted false', input: { ...microsoft, encrypted: false } },
    { name: 'signed out', input: { ...emptyAuthState, encrypted: true } },
    {
      name: 'encrypted microsoft state without tokens',
      input: { ...microsoft, accessToken: undefined, refreshToken: undefined, encrypted: true },
    },
    { name: 'encrypted custom state without token', input: { ...custom, customToken: undefined, encrypted: true } },
  ];
  it.each(unchangedCases)('decryptAuthState leaves it unchanged: $name', async ({ input }) => {
    expect(await decryptAuthState(input)).toBe(input);
    expect(bridge.calls).toEqual([]);
  });

  it('signs out when any decryption fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const stored = await encryptAuthState(microsoft);
    const broken = { ...stored, refreshToken: '{"nonce":"9","ciphertext":"garbage"}' };
    expect(await decryptAuthState(broken)).toStrictEqual({ ...emptyAuthState });
  });

  it('refuses to hand back a clear token when the vault fails', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    bridge.handle('encrypt_token', () => {
      throw new Error('coffre indisponible');
    });
    await expect(encryptToken('secret')).rejects.toThrow(
      'Stockage sécurisé indisponible. Reconnexion nécessaire après correction du coffre local.',
    );
    await expect(encryptAuthState(microsoft)).rejects.toThrow('Stockage sécurisé indisponible');
    expect(String(error.mock.calls[0]?.[0])).toContain('refusing plaintext token persistence');
  });
});
