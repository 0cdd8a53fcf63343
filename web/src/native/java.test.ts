import { afterEach, describe, expect, it } from 'vitest';
import { javaService, pickJavaRuntime, type DetectedJavaRuntime } from './java';
import { installFakeBridge } from './testing/fakeBridge';

function runtime(path: string, over: Partial<DetectedJavaRuntime> = {}): DetectedJavaRuntime {
  return { path, version: '21.0.4', major: 21, source: 'path', exists: true, recommended: false, ...over };
}

describe('pickJavaRuntime', () => {
  const path21 = runtime('/usr/bin/java');
  const recommended21 = runtime('/opt/jdk21/bin/java', { recommended: true, source: 'javaHome' });
  const configured21 = runtime('/custom/java', { source: 'configured' });
  const java17 = runtime('/opt/jdk17/bin/java', { major: 17, version: '17.0.9', recommended: true });
  const missing21 = runtime('/gone/java', { exists: false, recommended: true });
  const unknownMajor = runtime('/odd/java', { major: null, recommended: true });

  const cases: {
    name: string;
    runtimes: DetectedJavaRuntime[];
    configured?: string | null;
    major?: number;
    expected: DetectedJavaRuntime | null;
  }[] = [
    { name: 'empty list', runtimes: [], expected: null },
    { name: 'only Java 17', runtimes: [java17], expected: null },
    { name: 'missing or unreadable runtimes are no candidates', runtimes: [missing21, unknownMajor], expected: null },
    { name: 'recommended wins without a configured path', runtimes: [path21, recommended21], expected: recommended21 },
    { name: 'first candidate when none is recommended', runtimes: [java17, path21, configured21], expected: path21 },
    {
      name: 'configured path matches by path',
      runtimes: [recommended21, path21],
      configured: '/usr/bin/java',
      expected: path21,
    },
    {
      name: 'configured source wins over recommended when a path is given',
      runtimes: [recommended21, configured21],
      configured: '/elsewhere/java',
      expected: configured21,
    },
    {
      name: 'configured source ignored without a configured path',
      runtimes: [configured21, recommended21],
      configured: '',
      expected: recommended21,
    },
    {
      name: 'configured path matching no Java 21 falls back to recommended',
      runtimes: [java17, path21, recommended21],
      configured: '/opt/jdk17/bin/java',
      expected: recommended21,
    },
    { name: 'wanted major other than 21', runtimes: [path21, java17], major: 17, expected: java17 },
  ];
  it.each(cases)('$name', ({ runtimes, configured, major, expected }) => {
    expect(pickJavaRuntime(runtimes, configured, major)).toBe(expected);
  });
});

describe('javaService', () => {
  afterEach(() => {
    delete window.__ORVEX_IPC__;
  });

  it('answers outside the host with an empty list and the desktop-only text', async () => {
    expect(await javaService.detectRuntimes('/x/java')).toEqual({
      runtimes: [],
      configuredPath: '/x/java',
      autoInstallSupported: false,
      message: 'Cette action native nécessite l’application desktop Orvex Ulmar.',
    });
  });

  it('sends null for an empty configured path and passes the result through', async () => {
    const result = { runtimes: [runtime('/j')], configuredPath: null, autoInstallSupported: true, message: null };
    const bridge = installFakeBridge({ detect_java_runtimes: () => result });
    expect(await javaService.detectRuntimes('')).toEqual(result);
    expect(bridge.calls).toEqual([{ cmd: 'detect_java_runtimes', args: { request: { configuredPath: null } } }]);
  });

  it('turns a host failure into an empty result with the host text', async () => {
    installFakeBridge({
      detect_java_runtimes: () => {
        throw new Error('Détection impossible');
      },
    });
    const out = await javaService.detectRuntimes('/j');
    expect(out).toMatchObject({ runtimes: [], configuredPath: '/j', message: 'Détection impossible' });
  });

  it('lets an installation failure propagate with the host text', async () => {
    const bridge = installFakeBridge({
      install_java_runtime: () => {
        throw new Error('Téléchargement de Java interrompu');
      },
    });
    await expect(javaService.installJavaRuntime('/data/java')).rejects.toThrow('Téléchargement de Java interrompu');
    expect(bridge.calls[0]).toEqual({ cmd: 'install_java_runtime', args: { request: { targetDir: '/data/java' } } });
  });
});
