import DOMPurify from 'dompurify';
import { openExternal } from '../../native';

const XLINK_NS = 'http://www.w3.org/1999/xlink';

// One sanitiser for every article, bound to this window, with its link hook installed once.
const purifier = DOMPurify(window);

// No link of an article may navigate the window: its target survives only as `data-href`, which the
// article's click handler hands to the external opener.
purifier.addHook('afterSanitizeAttributes', (element) => {
  if (element.nodeType !== 1) return;
  const href = element.getAttribute('href');
  const xlink = element.getAttributeNS(XLINK_NS, 'href') ?? element.getAttribute('xlink:href');
  const target = href ? href : (xlink ?? '');
  if (target) element.setAttribute('data-href', target);
  if (href !== '') element.removeAttribute('href');
  element.removeAttributeNS(XLINK_NS, 'href');
  element.removeAttribute('xlink:href');
  element.removeAttribute('target');
  element.removeAttribute('rel');
  // Without `href` a link is no longer reachable by Tab; it is made so again.
  if (element.localName === 'a' && element.getAttribute('data-href')) {
    element.setAttribute('tabindex', '0');
    element.setAttribute('role', 'link');
  }
});

const FORBID_TAGS = ['style', 'script', 'form', 'input', 'button', 'textarea', 'select', 'option'];

// Forms would submit and navigate the window; style and script go with their content.
export function sanitizeNewsHtml(html: string): string {
  return purifier.sanitize(html, {
    FORBID_TAGS,
    FORBID_ATTR: ['style', 'action', 'formaction'],
    ADD_FORBID_CONTENTS: ['button', 'textarea', 'select', 'option'],
  });
}

function linkTarget(target: EventTarget | null): string | null {
  const start = target instanceof Element ? target : target instanceof Node ? target.parentElement : null;
  const link = start?.closest('a');
  const value = link?.getAttribute('data-href');
  return value ? value : null;
}

function openFrom(event: Event): void {
  const target = linkTarget(event.target);
  if (!target) return;
  event.preventDefault();
  openExternal(target);
}

// Primary and middle clicks, and Enter on a focused link, open the link's target outside.
export const articleLinkHandlers = {
  onClick: (event: MouseEvent) => openFrom(event),
  onAuxClick: (event: MouseEvent) => {
    if (event.button === 1) openFrom(event);
  },
  onKeyDown: (event: KeyboardEvent) => {
    if (event.key === 'Enter') openFrom(event);
  },
};

export function attachArticleLinks(body: HTMLElement): () => void {
  const { onClick, onAuxClick: onAux, onKeyDown: onKey } = articleLinkHandlers;
  body.addEventListener('click', onClick);
  body.addEventListener('auxclick', onAux);
  body.addEventListener('keydown', onKey);
  return () => {
    body.removeEventListener('click', onClick);
    body.removeEventListener('auxclick', onAux);
    body.removeEventListener('keydown', onKey);
  };
}
