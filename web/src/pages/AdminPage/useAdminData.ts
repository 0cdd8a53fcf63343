import { useEffect, useEffectEvent, useLayoutEffect, useReducer, useRef, useState } from 'react';
import { fetchMetrics, fetchReadiness } from '../../api/endpoints';
import { notify } from '../../components/notices';
import { adminTexts as t } from '../../i18n/admin';
import { errorText } from '../../lib/errorText';
import { openingAdminKey, saveAdminKey } from './adminKey';
import type { Metrics, Readiness } from './readiness';

interface AdminView {
  loading: boolean;
  error: string | null;
  report: Readiness | null;
  metrics: Metrics | null;
}

type AdminEvent =
  | { type: 'started' }
  | { type: 'loaded'; report: Readiness; metrics: Metrics }
  | { type: 'failed'; error: string }
  | { type: 'ended' };

function reduce(view: AdminView, event: AdminEvent): AdminView {
  switch (event.type) {
    case 'started':
      return { ...view, loading: true, error: null };
    case 'loaded':
      return { ...view, report: event.report, metrics: event.metrics };
    case 'failed':
      return { ...view, error: event.error };
    case 'ended':
      return { ...view, loading: false };
  }
}

// The staff view: the key as typed, and the backend's readiness and metrics for it. A stored key
// loads both at the opening.
export function useAdminData() {
  const [key, setKey] = useState('');
  const [deep, setDeep] = useState(true);
  const [view, dispatch] = useReducer(reduce, { loading: false, error: null, report: null, metrics: null });
  const live = useRef(true);
  // The deep check as last chosen, for a refresh that reads it after its first await.
  const deepRef = useRef(deep);
  useLayoutEffect(() => {
    deepRef.current = deep;
  }, [deep]);

  const refresh = async (given?: string) => {
    const staffKey = (given ?? key).trim();
    if (!staffKey) {
      notify.error(t.keyRequired);
      return;
    }
    dispatch({ type: 'started' });
    try {
      // Stored before any call, whether or not the backend then accepts it.
      await saveAdminKey(staffKey);
      const [report, metrics] = await Promise.all([fetchReadiness(staffKey, deepRef.current), fetchMetrics(staffKey)]);
      if (!live.current) return;
      dispatch({ type: 'loaded', report, metrics });
    } catch (failure) {
      if (!live.current) return;
      const text = errorText(failure, t.loadFailed);
      dispatch({ type: 'failed', error: text });
      notify.error(text);
    } finally {
      if (live.current) dispatch({ type: 'ended' });
    }
  };

  const refreshStored = useEffectEvent((stored: string) => refresh(stored));

  // Once per opening.
  useEffect(() => {
    live.current = true;
    void (async () => {
      let stored: string | undefined;
      try {
        stored = await openingAdminKey();
      } catch {
        return;
      }
      if (!live.current || !stored) return;
      setKey(stored);
      await refreshStored(stored);
    })();
    return () => {
      live.current = false;
    };
  }, []);

  return { ...view, key, setKey, deep, setDeep, refresh };
}

export type AdminData = ReturnType<typeof useAdminData>;
