import { afterEach, describe, expect, it, vi } from 'vitest';
import { backendHost, gameNetworkDomain, makerDomain } from '../config/hosts';
import { isAllowedExternalUrl, openExternal } from './externalUrl';
import { installFakeBridge } from './testing/fakeBridge';
import { waitForState } from '../testing/waitForState';

describe('isAllowedExternalUrl', () => {
  const cases: { url: string; allowed: boolean; why: string }[] = [
    { url: 'mailto:support@example.org', allowed: true, why: 'mailto always passes' },
    { url: `https://${backendHost}/news`, allowed: true, why: 'backend host exactly' },
    { url: 'https://discord.gg/orvex', allowed: true, why: 'Discord invite host' },
    { url: 'https://discord.com/channels/1', allowed: true, why: 'Discord web host' },
    { url: 'https://login.microsoftonline.com/consumers', allowed: true, why: 'Microsoft organisational login' },
    { url: 'https://login.live.com/oauth20_authorize.srf?x=1', allowed: true, why: 'queries are not looked at' },
    { url: 'https://cdn.discord.com/a', allowed: false, why: 'sub-domain of an exact host' },
    { url: 'https://evil.login.live.com/', allowed: false, why: 'sub-domain of an exact host' },
    { url: `https://${makerDomain}/`, allowed: true, why: 'maker domain, bare' },
    { url: `https://a.b.${makerDomain}/x`, allowed: true, why: 'maker domain, any depth' },
    { url: `https://not${makerDomain}/`, allowed: false, why: 'same letters, no dot boundary' },
    { url: `https://evil${makerDomain}/`, allowed: false, why: 'a name glued to the maker domain' },
    { url: `https://shop${gameNetworkDomain}`, allowed: false, why: 'a name glued to the game network domain' },
    { url: 'https://evilxboxlive.com/', allowed: false, why: 'a name glued to the Xbox Live domain' },
    { url: 'https://evillogin.live.com/', allowed: false, why: 'a name glued to an exact host' },
    { url: 'https://xdiscord.gg/', allowed: false, why: 'a name glued to an exact host' },
    { url: `https://${gameNetworkDomain}/`, allowed: true, why: 'game network domain' },
    { url: `https://play.${gameNetworkDomain}:8443/`, allowed: true, why: 'ports are not looked at' },
    { url: 'https://a.b.c.xboxlive.com/', allowed: true, why: 'Xbox Live sub-domains' },
    { url: 'https://XBOXLIVE.COM/', allowed: true, why: 'the parser lowers the host' },
    { url: 'https://xboxlive.com.evil.test/', allowed: false, why: 'domain as a prefix only' },
    { url: 'http://discord.com/', allowed: false, why: 'plain http' },
    { url: 'http://localhost:3001/', allowed: false, why: 'plain http, even local' },
    { url: 'javascript:alert(1)', allowed: false, why: 'script URL' },
    { url: 'file:///etc/passwd', allowed: false, why: 'file URL' },
    { url: 'orvex://localhost/index.html', allowed: false, why: 'custom scheme' },
    { url: 'ftp://discord.com/', allowed: false, why: 'other scheme' },
  ];
  it.each(cases)('$url → $allowed ($why)', ({ url, allowed }) => {
    expect(isAllowedExternalUrl(new URL(url))).toBe(allowed);
  });
});

describe('openExternal', () => {
  afterEach(() => {
    delete window.__ORVEX_IPC__;
  });

  it('logs an unparsable text and opens nothing', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    openExternal('not a url');
    expect(warn).toHaveBeenCalledWith('Blocked invalid external URL');
    expect(open).not.toHaveBeenCalled();
  });

  it('names only the scheme and host of a refused URL', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const bridge = installFakeBridge({ 'plugin:shell|open': () => null });
    openExternal('http://example.org/secret/path?token=abc');
    expect(warn).toHaveBeenCalledWith('Blocked external URL outside allowlist: http://example.org');
    expect(bridge.calls).toEqual([]);
  });

  it('opens a new browser window outside the host', () => {
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    openExternal('https://DISCORD.com/invite');
    expect(open).toHaveBeenCalledWith('https://discord.com/invite', '_blank', 'noopener,noreferrer');
  });

  it('hands the normalised URL to the host opener inside the host', async () => {
    const bridge = installFakeBridge({ 'plugin:shell|open': () => null });
    const open = vi.spyOn(window, 'open').mockImplementation(() => null);
    openExternal('mailto:contact@orvex.test');
    await waitForState(() => expect(bridge.calls).toHaveLength(1));
    expect(bridge.calls[0]).toEqual({ cmd: 'plugin:shell|open', args: { path: 'mailto:contact@orvex.test' } });
    expect(open).not.toHaveBeenCalled();
  });

  it('only logs a refusal of the host opener', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    installFakeBridge({
      'plugin:shell|open': () => {
        throw new Error('URL refusée');
      },
    });
    expect(() => openExternal('https://discord.gg/x')).not.toThrow();
    await waitForState(() => expect(warn).toHaveBeenCalled());
    expect(String(warn.mock.calls[0]?.[0])).toContain('shell');
  });
});
