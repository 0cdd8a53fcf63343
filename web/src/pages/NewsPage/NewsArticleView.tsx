import { useMemo } from 'react';
import type { NewsArticle } from '../../api/types';
import { newsTexts as t } from '../../i18n/news';
import { formatDateTime } from '../../lib/format';
import { articleLinkHandlers, sanitizeNewsHtml } from './sanitize';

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

// The article picked in the list, in full.
export function NewsArticleView({ article }: { article: NewsArticle | undefined }) {
  return (
    <article className="card news-article" aria-label={article?.title ?? t.pick}>
      {!article ? (
        <p className="news-muted">{t.pick}</p>
      ) : (
        <>
          <div className="news-article-head">
            <span className="news-category">{article.category}</span>
            <span className="news-priority">
              {t.priority}
              {article.priority}
            </span>
          </div>
          {article.imageUrl && <img className="news-hero" src={article.imageUrl} loading="lazy" alt="" />}
          <h2 className="news-article-title">{article.title}</h2>
          <p className="news-muted">
            {article.author}
            {t.separator}
            {formatDateTime(article.publishedAt)}
          </p>
          <ArticleBody key={String(article.id)} html={article.fullContent || article.content || ''} />
        </>
      )}
    </article>
  );
}
