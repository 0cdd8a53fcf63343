import { IconRefresh } from '../../components/icons';
import { PageHeader } from '../../components/PageHeader';
import { newsTexts as t } from '../../i18n/news';
import { NewsArticleView } from './NewsArticleView';
import { NewsList } from './NewsList';
import { useNewsData } from './useNewsData';
import './news.css';

export { newsExcerpt } from './newsView';

export default function NewsPage() {
  const news = useNewsData();
  return (
    <section className="page" data-page="news">
      <PageHeader
        eyebrow={t.eyebrow}
        title={t.title}
        subtitle={t.subtitle}
        actions={
          <button type="button" className="ou-btn" disabled={news.loading} onClick={() => void news.load()}>
            <IconRefresh />
            {news.loading ? t.loading : t.refresh}
          </button>
        }
      />
      <div className="news-layout">
        <NewsList articles={news.articles} shown={news.shown} error={news.error} onSelect={news.select} />
        <NewsArticleView article={news.shown} />
      </div>
    </section>
  );
}
