import { Link } from 'react-router';
import type { NewsArticle } from '../../api';
import { homeTexts as t } from '../../i18n/home';
import { formatDayMonth } from '../../lib/format';
import { htmlToText } from '../../lib/htmlText';

const EXCERPT_CHARS = 140;
const NEWS_SHOWN = 4;

function NewsItem({ article }: { article: NewsArticle }) {
  const meta = `${formatDayMonth(article.publishedAt).toUpperCase()} · ${(article.category ?? '').toUpperCase()}`;
  return (
    <li>
      <Link to="/news" className="home-news-item">
        {article.imageUrl ? (
          <img className="home-news-thumb" src={article.imageUrl} alt="" loading="lazy" />
        ) : (
          <span className="home-news-thumb" aria-hidden="true" />
        )}
        <span className="home-news-text">
          <span className="home-news-meta">{meta}</span>
          <span className="home-news-title">{article.title}</span>
          <span className="home-news-excerpt">{`${htmlToText(article.content).slice(0, EXCERPT_CHARS)}…`}</span>
        </span>
      </Link>
    </li>
  );
}

// The latest patch notes, each a way into the news page.
export function HomeNews({ news }: { news: NewsArticle[] }) {
  return (
    <div className="card home-news">
      <div className="home-card-head">
        <h2 className="home-card-title">{t.patchNotes}</h2>
        {news.length > 0 && <span className="home-card-aside">{t.articles(news.length)}</span>}
      </div>
      {news.length === 0 ? (
        <p className="muted">{t.noNews}</p>
      ) : (
        <ul className="home-news-list">
          {news.slice(0, NEWS_SHOWN).map((article, i) => (
            <NewsItem key={article.id ?? i} article={article} />
          ))}
        </ul>
      )}
    </div>
  );
}
