import type { NewsArticle } from '../../api/types';
import { newsTexts as t } from '../../i18n/news';
import { formatDayMonth } from '../../lib/format';
import { htmlToText } from '../../lib/htmlText';

const EXCERPT_CHARS = 120;

export function newsExcerpt(content: string | undefined): string {
  return htmlToText(content).slice(0, EXCERPT_CHARS) + t.ellipsis;
}

export function metaLine(article: NewsArticle): string {
  return (
    formatDayMonth(article.publishedAt).toUpperCase() +
    t.separator +
    (article.category ?? '').toUpperCase() +
    (article.pinned ? t.pinned : '')
  );
}
