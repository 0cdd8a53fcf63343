import type { ServerStatus } from '../../api/types';
import { serverTexts as t } from '../../i18n/server';

export function statusLabel(status: ServerStatus | null): { text: string; tone: 'warning' | 'success' | 'offline' } {
  if (status?.partial || status?.stale) return { text: t.stabilising, tone: 'warning' };
  if (status?.online) return { text: t.online, tone: 'success' };
  return { text: t.offline, tone: 'offline' };
}

export const present = (value: string | number | null | undefined) =>
  value === undefined || value === null || value === '' ? t.none : String(value);
// Zero means "not known" for the maximum and the ping.
export const positive = (value: number | undefined) => (value ? String(value) : t.none);
