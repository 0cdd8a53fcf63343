import { cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { json, stubFetch, type Answer } from '../../api/testing/fetchStub';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { freshStores } from '../../testing/resetStores';
import { flush, renderPage } from '../../testing/renderPage';
import NewsPage, { newsExcerpt } from './index';

const article = (id: string, over: Record<string, unknown> = {}) => ({
  id,
  title: `Titre ${id}`,
  content: `<p>Résumé ${id}</p>`,
  category: 'Mise à jour',
  priority: 'haute',
  pinned: false,
  author: 'Staff',
  publishedAt: '2026-12-01T10:00:00Z',
  ...over,
});
const ok = (data: unknown): Answer => json(200, { success: true, data });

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

const articleCard = () => document.querySelector('.news-article') as HTMLElement;

async function open(answer: () => Answer) {
  const log = stubFetch(() => answer());
  renderPage('/news', <NewsPage />);
  await flush();
  return log;
}

describe('NewsPage', () => {
  it('asks for every article, lists them in order and shows the first', async () => {
    const log = await open(() =>
      ok([
        article('a', { pinned: true }),
        article('b', { fullContent: '<p>Texte <a href="https://www.network.test/x">complet</a></p>' }),
      ]),
    );
    expect(new URL(log[0]!.url).search).toBe('');
    expect([...document.querySelectorAll('.news-row-title')].map((e) => e.textContent)).toEqual(['Titre a', 'Titre b']);
    expect(screen.getByText('1 ÉPINGLÉ(S)')).toBeTruthy();
    expect(screen.getByText('01 DÉC. · MISE À JOUR · ÉPINGLÉ')).toBeTruthy();
    expect(within(articleCard()).getByText('Titre a')).toBeTruthy();
    // No full text: the summary is the body.
    expect(articleCard().querySelector('.news-body')!.innerHTML).toBe('<p>Résumé a</p>');
    fireEvent.click(screen.getByRole('button', { name: /Titre b/ }));
    const link = articleCard().querySelector('a')!;
    expect(link.getAttribute('href')).toBeNull();
    fireEvent.click(link);
    await flush();
    expect(host.openerLog).toEqual(['https://www.network.test/x']);
  });

  it('the selected article gone after a refresh falls back to the first', async () => {
    let list = [article('a'), article('b')];
    await open(() => ok(list));
    fireEvent.click(screen.getByRole('button', { name: /Titre b/ }));
    expect(within(articleCard()).getByText('Titre b')).toBeTruthy();
    list = [article('c'), article('a')];
    fireEvent.click(screen.getByRole('button', { name: 'Rafraîchir' }));
    await flush();
    expect(within(articleCard()).getByText('Titre c')).toBeTruthy();
    expect(screen.getByRole('button', { name: /Titre c/ }).getAttribute('aria-pressed')).toBe('true');
  });

  it('an empty reply shows its two texts and no pinned count', async () => {
    await open(() => ok([]));
    expect(screen.getByText('Aucun patch note publié pour l’instant.')).toBeTruthy();
    expect(within(articleCard()).getByText('Sélectionnez un patch note pour le lire.')).toBeTruthy();
    expect(screen.queryByText(/ÉPINGLÉ\(S\)/)).toBeNull();
  });

  it('a failed refresh keeps the list, with its message and the notice', async () => {
    let answer: Answer = ok([article('a')]);
    await open(() => answer);
    answer = json(503, {});
    fireEvent.click(screen.getByRole('button', { name: 'Rafraîchir' }));
    await flush();
    expect(screen.getByRole('alert').textContent).toMatch(/maintenance/);
    expect(await screen.findByText('Patch notes indisponibles.')).toBeTruthy();
    expect(screen.getByRole('button', { name: /Titre a/ })).toBeTruthy();
  });

  it.each([
    ['<p>0123456789</p>', '0123456789…'],
    ['x'.repeat(200), `${'x'.repeat(120)}…`],
    [undefined, '…'],
  ])('the excerpt of %j is %j', (content, excerpt) => {
    expect(newsExcerpt(content)).toBe(excerpt);
  });
});
