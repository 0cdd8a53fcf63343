import { apiUrl, replyCeiling } from '../../api/client';
import { fetchHealth } from '../../api/endpoints';
import { httpRequest } from '../../api/http';
import { supportTexts as t } from '../../i18n/support';

export const PROBE_TIMEOUT_MS = 10_000;

export type ProbeStatus = 'pending' | 'ok' | 'error';

export interface ProbeRow {
  endpoint: string;
  label: string;
  status: ProbeStatus;
  latencyMs?: number;
  detail?: string;
}

export const PROBES: readonly { endpoint: string; label: string }[] = [
  { endpoint: '/health', label: t.probes.health },
  { endpoint: '/api/manifest', label: t.probes.manifest },
  { endpoint: '/api/status', label: t.probes.status },
  { endpoint: '/api/news', label: t.probes.news },
];

// Decimal point, one decimal, French unit words.
export function formatReportSize(bytes: number): string {
  if (bytes >= 1_048_576) return t.sizeMo((bytes / 1_048_576).toFixed(1));
  if (bytes >= 1_024) return t.sizeKo((bytes / 1_024).toFixed(1));
  return t.sizeBytes(bytes);
}

// One endpoint asked once; the health check also says whether every part of it is up.
export async function probe(endpoint: string): Promise<string | undefined> {
  if (endpoint === '/health') {
    const health = await fetchHealth();
    const states = Object.values(health?.checks ?? {});
    return states.some((s) => s !== 'ok') ? t.healthPartial : t.healthOk;
  }
  await httpRequest({ url: apiUrl(endpoint), timeoutMs: PROBE_TIMEOUT_MS, maxBodyBytes: replyCeiling(endpoint) });
  return undefined;
}
