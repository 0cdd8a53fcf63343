import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DownloadProgress } from '../native';
import { useModpackStore } from '../stores/modpackStore';
import { freshStores } from '../testing/resetStores';
import { SyncProgress } from './SyncProgress';

beforeEach(freshStores);
afterEach(cleanup);

const progress = (over: Partial<DownloadProgress>): DownloadProgress => ({
  currentFile: 'mods/a.jar',
  percentage: 0,
  downloaded: 0,
  total: 100,
  speed: 0,
  elapsed: 1,
  remaining: 0,
  completedFiles: 0,
  totalFiles: 3,
  status: 'downloading',
  ...over,
});

const bar = () => screen.getByRole('progressbar');
const detail = () => document.querySelector('.sync-progress-detail')!.textContent;
const emit = (over: Partial<DownloadProgress>) => act(() => useModpackStore.getState().setProgress(progress(over)));

describe('SyncProgress', () => {
  it('never goes back within a phase; a new phase starts where it is; completed is 100', () => {
    render(<SyncProgress />);
    const seen: [string | null, string | null, string][] = [];
    const look = () =>
      seen.push([
        bar().getAttribute('aria-valuenow'),
        bar().getAttribute('aria-label'),
        screen.getByText(/%$/).textContent,
      ]);
    for (const [status, percentage] of [
      ['downloading', 40],
      ['downloading', 35],
      ['applying', 99],
      ['completed', 12],
    ] as const) {
      emit({ status, percentage });
      look();
    }
    expect(seen).toEqual([
      ['40', 'Téléchargement…', '40%'],
      ['40', 'Téléchargement…', '40%'],
      ['99', 'Finalisation…', '99%'],
      ['100', 'Terminé', '100%'],
    ]);
  });

  it('shows nothing without a record unless asked; then preparing at 0, in a polite region', () => {
    const { rerender } = render(<SyncProgress />);
    expect(document.querySelector('.sync-progress')).toBeNull();
    rerender(<SyncProgress showIdle />);
    expect(bar()).toMatchObject({ ariaValueNow: '0', ariaLabel: 'Préparation…' });
    expect(bar().getAttribute('aria-valuemin')).toBe('0');
    expect(bar().getAttribute('aria-valuemax')).toBe('100');
    expect(document.querySelector('.sync-progress')!.getAttribute('aria-live')).toBe('polite');
  });

  it.each([
    [1572864, 45, '1.5 Mo/s · quelques secondes'],
    [1572864, 61, '1.5 Mo/s · ~2 min restantes'],
    [1048576, 3540, '1.0 Mo/s · ~59 min restantes'],
    [1048576, 3541, '1.0 Mo/s · ~1 h 0 min restantes'],
    [1048576, 0, '1.0 Mo/s'],
    [1048576, null, '1.0 Mo/s'],
    [0, 45, '\u00a0'],
    [null, 45, '\u00a0'],
  ])('speed %s B/s, %s s left: %j', (speed, remaining, line) => {
    render(<SyncProgress />);
    emit({ speed, remaining, percentage: 10 });
    expect(detail()).toBe(line);
  });

  it('the speed line is only for downloading; a failure is drawn as such', () => {
    render(<SyncProgress />);
    emit({ status: 'verifying', speed: 1048576, remaining: 30 });
    expect(detail()).toBe('\u00a0');
    act(() => useModpackStore.getState().setError('Disque plein'));
    expect(screen.getByText('Échec de la synchronisation').className).toContain('failed');
  });
});
