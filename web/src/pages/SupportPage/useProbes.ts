import { useEffect, useRef, useState } from 'react';
import { supportTexts as t } from '../../i18n/support';
import { errorText } from '../../lib/errorText';
import { probe, PROBES, type ProbeRow } from './probes';

// The connectivity rows: all probed at the opening and again on demand.
export function useProbes() {
  const [rows, setRows] = useState<ProbeRow[]>([]);
  const [probing, setProbing] = useState(false);
  const live = useRef(true);

  const runProbes = async () => {
    setProbing(true);
    const current: ProbeRow[] = PROBES.map((p) => ({ ...p, status: 'pending' }));
    setRows([...current]);
    // One after the other: each starts when the previous has ended.
    for (let i = 0; i < current.length; i++) {
      const row = current[i]!;
      const start = performance.now();
      try {
        const detail = await probe(row.endpoint);
        current[i] = { ...row, status: 'ok', latencyMs: Math.round(performance.now() - start), detail };
      } catch (failure) {
        const latencyMs = Math.round(performance.now() - start);
        current[i] = { ...row, status: 'error', latencyMs, detail: errorText(failure, t.probeError) };
      }
      if (live.current) setRows([...current]);
    }
    if (live.current) setProbing(false);
  };

  useEffect(() => {
    live.current = true;
    void runProbes();
    return () => {
      live.current = false;
    };
  }, []);

  return { rows, probing, runProbes };
}
