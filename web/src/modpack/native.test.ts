import { afterEach, describe, expect, it } from 'vitest';
import { installFakeBridge, type FakeBridge } from '../native/testing/fakeBridge';
import { appPaths, browserPlatform, detectPlatform, formatBytes, joinPath } from './native';

let bridge: FakeBridge | undefined;
afterEach(() => {
  bridge?.remove();
  bridge = undefined;
});

describe('joinPath', () => {
  it.each([
    ['a Windows base with its trailing backslash', 'C:\\Games\\', ['pack', 'current'], 'C:\\Games\\pack\\current'],
    ['slashes cut around every part', '/data/', ['/pack/', 'current'], '/data/pack/current'],
    ['an empty base joins the parts as they are', '', ['pack', 'current'], 'pack/current'],
    ['an empty base keeps the parts untouched', '', ['/pack/', ''], '/pack//'],
    ['parts left empty are dropped', '/data', ['//', 'pack', '\\'], '/data/pack'],
    ['a backslash anywhere in the base picks it', 'D:/x\\y', ['pack'], 'D:/x\\y\\pack'],
    ['no part', '/data///', [], '/data'],
  ])('%s', (_name, base, parts, joined) => {
    expect(joinPath(base, ...parts)).toBe(joined);
  });
});

describe('formatBytes', () => {
  it.each([
    [0, '0 octets'],
    [1023, '1023 octets'],
    [1024, '1.00 Ko'],
    [1536, '1.50 Ko'],
    [1048576, '1.00 Mo'],
    [1073741823, '1024.00 Mo'],
    [1073741824, '1.00 Go'],
    [5 * 1073741824 + 536870912, '5.50 Go'],
  ])('%i bytes reads %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe('browserPlatform', () => {
  it.each([
    ['Linux x64', 'Mozilla/5.0 (X11; Linux x86_64)', 'linux', 'x64', 'linux-x64', 'Linux', true],
    ['Linux ARM', 'Mozilla/5.0 (X11; Linux aarch64)', 'linux', 'arm64', 'linux-arm64', 'Linux', false],
    ['Linux arm64 word', 'Mozilla/5.0 (X11; Linux arm64)', 'linux', 'arm64', 'linux-arm64', 'Linux', false],
    ['Intel Mac', 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)', 'macos', 'x64', 'macos-x64', 'macOS', true],
    ['Apple Silicon', 'Mozilla/5.0 (Macintosh; Apple M2 Mac OS X)', 'macos', 'arm64', 'macos-arm64', 'macOS', true],
    ['Windows', 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)', 'windows', 'x64', 'windows-x64', 'Windows', true],
    ['unknown', 'Mozilla/5.0 (PlayStation 5)', 'unknown', 'unknown', 'unknown', 'Unknown', false],
  ])('%s', (_name, ua, os, arch, platform, name, supported) => {
    expect(browserPlatform(ua)).toEqual({ os, arch, platform, name, version: 'browser', supported });
  });
});

describe('appPaths and detectPlatform', () => {
  it('answer fixed values outside the host', async () => {
    expect(await appPaths()).toEqual({
      appDataDir: '.orvex-ulmar',
      cacheDir: '.orvex-ulmar/cache',
      modpacksDir: '.orvex-ulmar/modpacks',
      profilesDir: '.orvex-ulmar/profiles',
      logsDir: '.orvex-ulmar/logs',
      javaDir: '.orvex-ulmar/java',
    });
    expect((await detectPlatform()).version).toBe('browser');
  });

  it('ask the host inside it; the page decides what is supported', async () => {
    const paths = {
      appDataDir: '/d',
      cacheDir: '/d/cache',
      modpacksDir: '/d/modpacks',
      profilesDir: '/d/profiles',
      logsDir: '/d/logs',
      javaDir: '/d/java',
    };
    bridge = installFakeBridge({
      app_paths: () => paths,
      detect_platform: () => ({
        os: 'linux',
        arch: 'arm64',
        platform: 'linux-arm64',
        version: '6',
        name: 'Linux',
        supported: true,
      }),
    });
    expect(await appPaths()).toEqual(paths);
    expect(await detectPlatform()).toMatchObject({ platform: 'linux-arm64', supported: false });
    expect(bridge.calls.map((c) => [c.cmd, c.args])).toEqual([
      ['app_paths', {}],
      ['detect_platform', {}],
    ]);
  });

  it('a refused app_paths propagates; a refused detect_platform reads the browser', async () => {
    bridge = installFakeBridge({});
    await expect(appPaths()).rejects.toThrow('Command app_paths not allowed by ACL');
    expect((await detectPlatform()).version).toBe('browser');
  });
});
