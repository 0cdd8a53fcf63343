import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { json, stubFetch } from '../../api/testing/fetchStub';
import type { ServerStatus } from '../../api';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { nextServerStatus, useLivePoll, type ServerTrack } from './useLivePoll';

const good: ServerStatus = { online: true, ping: 20, players: { online: 3, max: 50 }, lastChecked: 't0', motd: 'hi' };
const bad = (n: number): ServerStatus => ({ online: false, players: { max: 0 }, lastChecked: `bad-${n}` });
const partial: ServerStatus = {
  online: true,
  partial: true,
  probe: 'tcp',
  players: { max: 0 },
  lastChecked: 'p',
  motd: 'tcp only',
};

describe('nextServerStatus', () => {
  it('keeps a good status through two bad answers, marked stale, and takes the third', () => {
    let track: ServerTrack = nextServerStatus({ server: null, misses: 0 }, good);
    const seen: (ServerStatus | null)[] = [];
    for (const n of [1, 2, 3]) {
      track = nextServerStatus(track, bad(n));
      seen.push(track.server);
    }
    expect(seen[0]).toEqual({ ...good, stale: true, lastChecked: 'bad-1' });
    expect(seen[1]).toEqual({ ...good, stale: true, lastChecked: 'bad-2' });
    expect(seen[2]).toEqual(bad(3));
    expect(nextServerStatus(track, good)).toEqual({ server: good, misses: 0 });
  });

  it('keeps the previous status on a partial answer whatever the count', () => {
    const after = nextServerStatus({ server: good, misses: 5 }, partial);
    expect(after).toEqual({
      server: { ...good, partial: true, stale: true, probe: 'tcp', lastChecked: 'p', motd: 'tcp only' },
      misses: 6,
    });
    expect(nextServerStatus({ server: null, misses: 0 }, partial).server).toBe(partial);
    // A TCP probe with no player count counts as partial too.
    expect(
      nextServerStatus({ server: good, misses: 0 }, { online: true, probe: 'tcp', players: { max: 0 } }).server,
    ).toMatchObject({ ping: 20, partial: true });
  });

  it('takes a bad first answer as it is', () => {
    expect(nextServerStatus({ server: null, misses: 0 }, bad(1))).toEqual({ server: bad(1), misses: 1 });
  });
});

// Lets the poll's awaited answers settle without moving the fake clock.
async function settle() {
  for (let i = 0; i < 20; i++) await act(() => vi.advanceTimersByTimeAsync(0));
}

describe('useLivePoll', () => {
  beforeAll(async () => {
    await import('../../native/framework/core');
  });
  let visibility: DocumentVisibilityState = 'visible';
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    delete window.__ORVEX_IPC__;
    visibility = 'visible';
  });

  function setVisibility(next: DocumentVisibilityState) {
    visibility = next;
    document.dispatchEvent(new Event('visibilitychange'));
  }

  it('makes no poll while hidden and polls at once when shown again', async () => {
    vi.useFakeTimers();
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => visibility });
    const host = installFakeHost({
      handlers: {
        get_detailed_system_info: () => ({
          cpuCores: 8,
          cpuName: 'x',
          totalRamMb: 1,
          availableRamMb: 1,
          usedRamMb: 0,
          osName: 'L',
          osArch: 'x64',
        }),
      },
    });
    const log = stubFetch(() => json(200, { success: true, data: good }));
    const polls = () => log.filter((r) => r.url.includes('/api/status')).length;

    const { result, unmount } = renderHook(() => useLivePoll(30_000));
    await act(() => vi.advanceTimersByTimeAsync(0));
    await settle();
    expect(polls()).toBe(1);
    expect(result.current.server).toEqual(good);
    expect(result.current.system?.cpuCores).toBe(8);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    await settle();
    expect(polls()).toBe(2);

    act(() => setVisibility('hidden'));
    await act(() => vi.advanceTimersByTimeAsync(600_000));
    await settle();
    expect(polls()).toBe(2);
    act(() => setVisibility('visible'));
    await act(() => vi.advanceTimersByTimeAsync(0));
    await settle();
    expect(polls()).toBe(3);
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    await settle();
    expect(polls()).toBe(4);
    expect(host.calls.filter((c) => c.cmd === 'get_detailed_system_info')).toHaveLength(4);

    unmount();
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    await settle();
    expect(polls()).toBe(4);
  });

  it('leaves the last values when a poll gets no answer', async () => {
    vi.useFakeTimers();
    let up = true;
    stubFetch(() => (up ? json(200, { success: true, data: good }) : 'refuse'));
    const { result } = renderHook(() => useLivePoll(1000));
    await act(() => vi.advanceTimersByTimeAsync(0));
    await settle();
    up = false;
    await act(() => vi.advanceTimersByTimeAsync(1000));
    await settle();
    expect(result.current.server).toEqual(good);
    expect(result.current.system).toBeNull();
  });
});
