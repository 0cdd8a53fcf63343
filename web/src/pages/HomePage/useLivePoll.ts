import { useEffect, useRef, useState } from 'react';
import { fetchServerStatus, type ServerStatus } from '../../api';
import { detailedSystemInfo, type DetailedSystemInfo } from '../../native';

export const LIVE_POLL_MS = 30_000;
// A good status outlives this many bad answers in a row, minus one.
const BAD_ANSWERS_KEPT = 3;

export interface ServerTrack {
  server: ServerStatus | null;
  misses: number;
}

function isGood(answer: ServerStatus): boolean {
  return answer.online && !answer.partial && (answer.players?.max ?? 0) > 0 && (answer.ping ?? 0) > 0;
}

function isPartial(answer: ServerStatus): boolean {
  return answer.partial === true || (answer.probe === 'tcp' && (answer.players?.max ?? 0) === 0);
}

// One server answer folded into what the page shows: a flaky answer does not hide a good status at once.
export function nextServerStatus(track: ServerTrack, answer: ServerStatus): ServerTrack {
  const previous = track.server;
  const misses = track.misses + 1;
  if (isGood(answer)) return { server: answer, misses: 0 };
  if (isPartial(answer)) {
    if (!previous) return { server: answer, misses };
    return {
      server: {
        ...previous,
        partial: true,
        stale: true,
        probe: answer.probe,
        lastChecked: answer.lastChecked,
        motd: answer.motd,
      },
      misses,
    };
  }
  if (previous && misses < BAD_ANSWERS_KEPT)
    return { server: { ...previous, stale: true, lastChecked: answer.lastChecked }, misses };
  return { server: answer, misses };
}

export interface LivePoll {
  system: DetailedSystemInfo | null;
  server: ServerStatus | null;
}

// The live tiles: system figures and server status every interval while the page is shown.
export function useLivePoll(intervalMs = LIVE_POLL_MS): LivePoll {
  const [system, setSystem] = useState<DetailedSystemInfo | null>(null);
  const [server, setServer] = useState<ServerStatus | null>(null);
  const track = useRef<ServerTrack>({ server: null, misses: 0 });

  useEffect(() => {
    let stopped = false;
    let timer: ReturnType<typeof setInterval> | undefined;

    const poll = async () => {
      const [sys, status] = await Promise.allSettled([detailedSystemInfo(), fetchServerStatus()]);
      if (stopped) return;
      if (sys.status === 'fulfilled') setSystem(sys.value);
      if (status.status === 'fulfilled' && status.value) {
        track.current = nextServerStatus(track.current, status.value);
        setServer(track.current.server);
      }
    };
    const start = () => {
      if (timer !== undefined) return;
      void poll();
      timer = setInterval(() => void poll(), intervalMs);
    };
    const pause = () => {
      if (timer !== undefined) clearInterval(timer);
      timer = undefined;
    };
    const onVisibility = () => (document.visibilityState === 'hidden' ? pause() : start());

    if (document.visibilityState !== 'hidden') start();
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      stopped = true;
      pause();
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [intervalMs]);

  return { system, server };
}
