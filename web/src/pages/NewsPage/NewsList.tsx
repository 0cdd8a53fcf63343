import type { NewsArticle } from '../../api/types';
import { newsTexts as t } from '../../i18n/news';
import { metaLine, newsExcerpt } from './newsView';

interface NewsListProps {
  articles: NewsArticle[];
  shown: NewsArticle | undefined;
  error: string | null;
  onSelect: (id: NewsArticle['id']) => void;
}

// Every article as a row; the one shown is pressed.
export function NewsList({ articles, shown, error, onSelect }: NewsListProps) {
  const pinned = articles.filter((a) => a.pinned).length;
  return (
    <section className="card news-list" aria-labelledby="news-list-title">
      {error && (
        <p className="page-error" role="alert">
          {error}
        </p>
      )}
      <div className="news-list-head">
        <h2 id="news-list-title" className="card-title">
          {t.list}
        </h2>
        {articles.length > 0 && <span className="news-pinned">{t.pinnedCount(pinned)}</span>}
      </div>
      {articles.length === 0 ? (
        <p className="news-muted">{t.empty}</p>
      ) : (
        <ul className="news-rows">
          {articles.map((article, i) => {
            const active = article === shown;
            return (
              <li key={article.id ?? i}>
                <button
                  type="button"
                  className={`news-row${active ? ' active' : ''}`}
                  aria-pressed={active}
                  onClick={() => onSelect(article.id)}
                >
                  {article.imageUrl ? (
                    <img className="news-thumb" src={article.imageUrl} loading="lazy" alt="" />
                  ) : (
                    <span className="news-thumb" />
                  )}
                  <span className="news-row-text">
                    <span className="news-meta">{metaLine(article)}</span>
                    <span className="news-row-title">{article.title}</span>
                    <span className="news-excerpt">{newsExcerpt(article.content)}</span>
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
