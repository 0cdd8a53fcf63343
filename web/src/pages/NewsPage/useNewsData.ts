import { useEffect, useReducer, useRef } from 'react';
import { fetchNews } from '../../api/endpoints';
import type { NewsArticle } from '../../api/types';
import { notify } from '../../components/notices';
import { newsTexts as t } from '../../i18n/news';
import { errorText } from '../../lib/errorText';

interface NewsView {
  articles: NewsArticle[];
  // The article shown; the first one until the player picks another.
  selectedId: NewsArticle['id'] | undefined;
  loading: boolean;
  error: string | null;
}

type NewsEvent =
  | { type: 'started' }
  | { type: 'loaded'; articles: NewsArticle[] }
  | { type: 'failed'; error: string }
  | { type: 'ended' }
  | { type: 'selected'; id: NewsArticle['id'] };

function reduce(view: NewsView, event: NewsEvent): NewsView {
  switch (event.type) {
    case 'started':
      return { ...view, loading: true, error: null };
    case 'loaded':
      return {
        ...view,
        articles: event.articles,
        selectedId: view.selectedId === undefined ? event.articles[0]?.id : view.selectedId,
      };
    case 'failed':
      return { ...view, error: event.error };
    case 'ended':
      return { ...view, loading: false };
    case 'selected':
      return { ...view, selectedId: event.id };
  }
}

// The news list, loaded at the opening and on demand, and the article picked in it.
export function useNewsData() {
  const [view, dispatch] = useReducer(reduce, { articles: [], selectedId: undefined, loading: true, error: null });
  const live = useRef(true);

  const load = async () => {
    dispatch({ type: 'started' });
    try {
      const reply = await fetchNews();
      if (!live.current) return;
      dispatch({ type: 'loaded', articles: Array.isArray(reply) ? reply : [] });
    } catch (failure) {
      if (!live.current) return;
      dispatch({ type: 'failed', error: errorText(failure, t.loadFailed) });
      notify.error(t.unavailable);
    } finally {
      if (live.current) dispatch({ type: 'ended' });
    }
  };

  useEffect(() => {
    live.current = true;
    void load();
    return () => {
      live.current = false;
    };
  }, []);

  const shown = view.articles.find((a) => a.id === view.selectedId) ?? view.articles[0];
  const select = (id: NewsArticle['id']) => dispatch({ type: 'selected', id });
  return { ...view, shown, load, select };
}
