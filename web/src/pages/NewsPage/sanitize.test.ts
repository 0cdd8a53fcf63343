import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '../../native/testing/installFakeHost';
import '../../native/framework/opener';
import { attachArticleLinks, sanitizeNewsHtml } from './sanitize';

const URL_A = 'https://www.network.test/patch';

function body(html: string): HTMLElement {
  const element = document.createElement('div');
  element.innerHTML = sanitizeNewsHtml(html);
  document.body.append(element);
  return element;
}

let host: ReturnType<typeof installFakeHost>;
beforeEach(() => {
  host = installFakeHost();
});
afterEach(() => {
  host.remove();
  document.body.innerHTML = '';
});

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('sanitizeNewsHtml', () => {
  it.each([
    [
      'href, target and rel become data-href only',
      `<a href="${URL_A}" target="_blank" rel="noopener">lien</a>`,
      `<a data-href="${URL_A}" tabindex="0" role="link">lien</a>`,
    ],
    ['an empty href stays, with no data-href', '<a href="">vide</a>', '<a href="">vide</a>'],
    [
      'an own data-href without href stays',
      `<a data-href="${URL_A}">x</a>`,
      `<a data-href="${URL_A}" tabindex="0" role="link">x</a>`,
    ],
    ['style and script go with their content', '<p>a<style>p{}</style><script>alert(1)</script>b</p>', '<p>ab</p>'],
    ['style attributes go', '<p style="color:red"><b style="x">t</b></p>', '<p><b>t</b></p>'],
    [
      'a form with an input and a submit button goes',
      '<form action="https://evil.example/"><input name="q"><button type="submit" formaction="/x">Envoyer</button><select><option>o</option></select><textarea>t</textarea></form><p>reste</p>',
      '<p>reste</p>',
    ],
    ['a javascript link loses its target', '<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    ['event handlers go', '<img src="a.png" onerror="alert(1)"><p onclick="x()">t</p>', '<img src="a.png"><p>t</p>'],
    [
      'a link keeps its target and loses its handler',
      `<a href="${URL_A}" onmouseover="steal()">lien</a>`,
      `<a data-href="${URL_A}" tabindex="0" role="link">lien</a>`,
    ],
  ])('%s', (_name, html, expected) => {
    expect(sanitizeNewsHtml(html)).toBe(expected);
  });

  it('an SVG link with only xlink:href gets data-href and loses xlink:href', () => {
    const out = body(`<svg><a xlink:href="${URL_A}"><text>t</text></a></svg>`);
    const link = out.querySelector('a')!;
    expect(link.getAttribute('data-href')).toBe(URL_A);
    expect(link.getAttributeNS('http://www.w3.org/1999/xlink', 'href')).toBeNull();
    expect(link.hasAttribute('href')).toBe(false);
  });
});

describe('article links', () => {
  function article() {
    const element = body(`<p><a href="${URL_A}"><b>gras</b> lien</a> <a href="">vide</a></p>`);
    attachArticleLinks(element);
    return element;
  }

  it('a click on a child opens the target outside and the window stays', async () => {
    const element = article();
    const before = location.href;
    const click = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0 });
    element.querySelector('b')!.dispatchEvent(click);
    await settle();
    expect(click.defaultPrevented).toBe(true);
    expect(host.openerLog).toEqual([URL_A]);
    expect(location.href).toBe(before);
  });

  it('an empty href is not intercepted', async () => {
    const element = article();
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    element.querySelectorAll('a')[1]!.dispatchEvent(click);
    await settle();
    expect(click.defaultPrevented).toBe(false);
    expect(host.openerLog).toEqual([]);
  });

  it.each([
    ['a middle click opens', new MouseEvent('auxclick', { bubbles: true, cancelable: true, button: 1 }), 1],
    ['a right click does nothing', new MouseEvent('auxclick', { bubbles: true, cancelable: true, button: 2 }), 0],
    ['Enter opens', new KeyboardEvent('keydown', { bubbles: true, cancelable: true, key: 'Enter' }), 1],
    ['Space does nothing', new KeyboardEvent('keydown', { bubbles: true, cancelable: true, key: ' ' }), 0],
  ])('%s', async (_name, event, opened) => {
    const element = article();
    element.querySelector('a')!.dispatchEvent(event);
    await settle();
    expect(host.openerLog).toHaveLength(opened);
    expect(event.defaultPrevented).toBe(opened === 1);
  });

  it('a target outside the allow-list is only logged', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const element = body('<a href="https://evil.example/">x</a>');
    attachArticleLinks(element);
    element.querySelector('a')!.click();
    await settle();
    expect(host.openerLog).toEqual([]);
    expect(warn).toHaveBeenCalled();
  });
});
