// The news benchmark's data: 200 articles as the backend's news endpoint answers them, the first (the
// one the page shows) with a body of 200 KB of patch notes: headings, paragraphs, lists and links, so
// the sanitiser and the layout both have real work. Built the same way on every run.
import type { NewsArticle } from '../../src/api/types';

export const ARTICLE_COUNT = 200;
export const FIRST_BODY_BYTES = 200 * 1024;
// Ratio to /__bare measured in the same run.
export const BUDGET = 4;
// The last element of the first article's body: once it shows, the whole body is in the page.
export const BODY_END_CLASS = 'bench-body-end';

const CATEGORIES = ['Mise à jour', 'Événement', 'Maintenance', 'Serveur'];
const AUTHORS = ['Staff', 'Équipe technique', 'Modération'];

function section(n: number): string {
  return (
    `<h3>Correctifs ${n}</h3>` +
    `<p>Le module <strong>mod-${n}</strong> passe en version 1.20.${n % 10} : les coffres de l’entrepôt ` +
    `gardent leur contenu après un redémarrage, et les machines de la zone ${n % 7} ne consomment plus ` +
    `d’énergie à l’arrêt. Détails sur <a href="https://orvex.test/notes/${n}" target="_blank" rel="noopener">la page des notes</a>.</p>` +
    `<ul><li>Recette du four réajustée (${n} lingots).</li><li>Les quêtes ${n}–${n + 3} se valident à nouveau.</li>` +
    `<li><em>Performance</em> : ${(n % 5) + 1} % de ticks en moins sur la carte.</li></ul>`
  );
}

function firstBody(): string {
  const bytes = (text: string) => new TextEncoder().encode(text).length;
  const end = `<p class="${BODY_END_CLASS}">Bon jeu à toutes et à tous !</p>`;
  const parts: string[] = [];
  let size = bytes(end);
  for (let n = 1; size < FIRST_BODY_BYTES; n++) {
    const part = section(n);
    parts.push(part);
    size += bytes(part);
  }
  return parts.join('') + end;
}

function article(i: number, fullContent?: string): NewsArticle {
  const day = String((i % 28) + 1).padStart(2, '0');
  const month = String(12 - (Math.floor(i / 28) % 12)).padStart(2, '0');
  return {
    id: `news-${i}`,
    title: `Notes de version ${200 - i}`,
    content: `<p>Résumé de la version ${200 - i} : correctifs, équilibrage et <strong>nouveautés</strong> du serveur.</p>`,
    ...(fullContent !== undefined ? { fullContent } : {}),
    category: CATEGORIES[i % CATEGORIES.length],
    priority: i % 3 === 0 ? 'haute' : 'normale',
    pinned: i < 3,
    author: AUTHORS[i % AUTHORS.length],
    publishedAt: `2026-${month}-${day}T10:00:00Z`,
  };
}

export const newsArticles: NewsArticle[] = Array.from({ length: ARTICLE_COUNT }, (_, i) =>
  i === 0 ? article(0, firstBody()) : article(i, i % 2 ? `<p>Article ${200 - i} en entier.</p>` : undefined),
);
