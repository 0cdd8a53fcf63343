import { useEffect, useReducer, useRef } from 'react';
import { fetchServerStatus } from '../../api/endpoints';
import type { ServerStatus } from '../../api/types';
import { serverTexts as t } from '../../i18n/server';
import { errorText } from '../../lib/errorText';

export const SERVER_POLL_MS = 60_000;

interface ServerView {
  status: ServerStatus | null;
  loading: boolean;
  error: string | null;
}

type ServerEvent = { type: 'started' } | { type: 'loaded'; status: ServerStatus } | { type: 'failed'; error: string };

function reduce(view: ServerView, event: ServerEvent): ServerView {
  switch (event.type) {
    case 'started':
      return { ...view, loading: true };
    case 'loaded':
      return { status: event.status, loading: false, error: null };
    case 'failed':
      return { ...view, loading: false, error: event.error };
  }
}

// The game server's status, asked at the opening, every SERVER_POLL_MS and on demand; a failed
// answer keeps the last status shown.
export function useServerData() {
  const [view, dispatch] = useReducer(reduce, { status: null, loading: true, error: null });
  const live = useRef(true);

  const load = async () => {
    dispatch({ type: 'started' });
    try {
      const status = await fetchServerStatus();
      if (live.current) dispatch({ type: 'loaded', status });
    } catch (failure) {
      if (live.current) dispatch({ type: 'failed', error: errorText(failure, t.loadFailed) });
    }
  };

  useEffect(() => {
    live.current = true;
    void load();
    const timer = setInterval(() => void load(), SERVER_POLL_MS);
    return () => {
      live.current = false;
      clearInterval(timer);
    };
  }, []);

  return { ...view, load };
}
