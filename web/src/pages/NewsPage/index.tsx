import { useEffect, useMemo, useRef, useState } from 'react';
import { errorText } from '../../lib/errorText';
import { fetchNews } from '../../api/endpoints';
import type { NewsArticle } from '../../api/types';
import { IconRefresh } from '../../components/icons';
import { notify } from '../../components/notices';
import { PageHeader } from '../../components/PageHeader';
import { newsTexts as t } from '../../i18n/news';
import { formatDateTime, formatDayMonth } from '../../lib/format';
import { htmlToText } from '../../lib/htmlText';
import { articleLinkHandlers, sanitizeNewsHtml } from './sanitize';
import './news.css';

const EXCERPT_CHARS = 120;

export function newsExcerpt(content: string | undefined): string {
  return htmlToText(content).slice(0, EXCERPT_CHARS) + t.ellipsis;
}

function metaLine(article: NewsArticle): string {
  return (
    formatDayMonth(article.publishedAt).toUpperCase() +
    t.separator +
    (article.category ?? '').toUpperCase() +
    (article.pinned ? t.pinned : '')
  );
}

function ArticleBody({ html }: { html: string }) {
  const clean = useMemo(() => sanitizeNewsHtml(html), [html]);
  // The only HTML the page inserts as such, and only after sanitising. The link handlers are the
  // element's own, so they hold from the first frame the links are shown in.
  return (
    <div
      className="news-body"
      onClick={(e) => articleLinkHandlers.onClick(e.nativeEvent)}
      onAuxClick={(e) => articleLinkHandlers.onAuxClick(e.nativeEvent)}
      onKeyDown={(e) => articleLinkHandlers.onKeyDown(e.nativeEvent)}
      dangerouslySetInnerHTML={{ __html: clean }}
    />
  );
}

export default function NewsPage() {
  const [articles, setArticles] = useState<NewsArticle[]>([]);
  const [selectedId, setSelectedId] = useState<NewsArticle['id'] | undefined>(undefined);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const live = useRef(true);
  const selectedRef = useRef(selectedId);
  selectedRef.current = selectedId;

  const load = async () => {
    setLoading(true);
    setError(null);
    try {
      const reply = await fetchNews();
      if (!live.current) return;
      const list = Array.isArray(reply) ? reply : [];
      setArticles(list);
      if (selectedRef.current === undefined) setSelectedId(list[0]?.id);
    } catch (failure) {
      if (!live.current) return;
      setError(errorText(failure, t.loadFailed));
      notify.error(t.unavailable);
    } finally {
      if (live.current) setLoading(false);
    }
  };

  useEffect(() => {
    live.current = true;
    void load();
    return () => {
      live.current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const shown = articles.find((a) => a.id === selectedId) ?? articles[0];
  const pinned = articles.filter((a) => a.pinned).length;

  return (
    <section className="page" data-page="news">
      <PageHeader
        eyebrow={t.eyebrow}
        title={t.title}
        subtitle={t.subtitle}
        actions={
          <button type="button" className="ou-btn" disabled={loading} onClick={() => void load()}>
            <IconRefresh />
            {loading ? t.loading : t.refresh}
          </button>
        }
      />

      <div className="news-layout">
        <section className="card news-list" aria-labelledby="news-list-title">
          {error && (
            <p className="page-error" role="alert">
              {error}
            </p>
          )}
          <div className="news-list-head">
            <h2 id="news-list-title" className="card-title">{t.list}</h2>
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
                      onClick={() => setSelectedId(article.id)}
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

        <article className="card news-article" aria-label={shown?.title ?? t.pick}>
          {!shown ? (
            <p className="news-muted">{t.pick}</p>
          ) : (
            <>
              <div className="news-article-head">
                <span className="news-category">{shown.category}</span>
                <span className="news-priority">
                  {t.priority}
                  {shown.priority}
                </span>
              </div>
              {shown.imageUrl && <img className="news-hero" src={shown.imageUrl} loading="lazy" alt="" />}
              <h2 className="news-article-title">{shown.title}</h2>
              <p className="news-muted">
                {shown.author}
                {t.separator}
                {formatDateTime(shown.publishedAt)}
              </p>
              <ArticleBody key={String(shown.id)} html={shown.fullContent || shown.content || ''} />
            </>
          )}
        </article>
      </div>
    </section>
  );
}
