import { useEffect, useRef, useState } from 'react';
import { supportTexts as t } from '../../i18n/support';
import { errorText } from '../../lib/errorText';
import { probe, PROBES, type ProbeRow } from './probes';

const pendingRows = (): ProbeRow[] => PROBES.map((p) => ({ ...p, status: 'pending' }));

// The connectivity rows: all probed at the opening and again on demand. The page opens on the rows
// of its first run, pending.
export function useProbes() {
  const [rows, setRows] = useState<ProbeRow[]>(pendingRows);
  const [probing, setProbing] = useState(true);
  const live = useRef(true);

  // One after the other: each starts when the previous has ended.
  const probeRows = async (current: ProbeRow[]) => {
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

  const runProbes = async () => {
    setProbing(true);
    const current = pendingRows();
    setRows([...current]);
    await probeRows(current);
  };

  useEffect(() => {
    live.current = true;
    void probeRows(pendingRows());
    return () => {
      live.current = false;
    };
  }, []);

  return { rows, probing, runProbes };
}
