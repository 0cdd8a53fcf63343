import { afterEach, describe, expect, it, vi } from 'vitest';
import { fetchManifest, fetchServerStatus } from '.';
import { REPLY_CEILINGS } from './client';
import { stubFetch } from './testing/fetchStub';

const INVALID = 'Réponse API invalide';
const CHUNK = 64 * 1024;

afterEach(() => vi.unstubAllGlobals());

// A body that goes on for as long as it is read, one chunk per read asked for (nothing read ahead),
// counting what it gave. So that a reader that never stops fails instead of filling the test's
// memory, it breaks off well past any ceiling.
function endlessBody(breakOffAt: number) {
  const seen = { bytes: 0, cancelled: false };
  const stream = new ReadableStream<Uint8Array>(
    {
      pull(controller) {
        if (seen.bytes >= breakOffAt) return controller.error(new Error('read far past the ceiling'));
        seen.bytes += CHUNK;
        controller.enqueue(new Uint8Array(CHUNK).fill(0x20));
      },
      cancel() {
        seen.cancelled = true;
      },
    },
    { highWaterMark: 0 },
  );
  return { stream, seen };
}

// A JSON envelope of exactly `size` bytes.
function envelopeOfSize(data: unknown, size: number): string {
  const text = JSON.stringify({ success: true, data });
  return text + ' '.repeat(size - text.length);
}

describe('the ceiling on a reply body', () => {
  const calls = [
    { name: 'the server status', call: () => fetchServerStatus(), ceiling: REPLY_CEILINGS.json },
    { name: 'the manifest', call: () => fetchManifest(), ceiling: REPLY_CEILINGS.manifest },
  ];

  it.each(calls)('$name: a body without end is cut one chunk past the ceiling', async ({ call, ceiling }) => {
    const { stream, seen } = endlessBody(ceiling + 16 * CHUNK);
    const log = stubFetch(() => new Response(stream, { headers: { 'Content-Type': 'application/json' } }));
    await expect(call()).rejects.toMatchObject({ message: INVALID });
    expect(seen.bytes).toBeGreaterThan(ceiling);
    expect(seen.bytes).toBeLessThanOrEqual(ceiling + CHUNK);
    expect(seen.cancelled).toBe(true);
    expect(log[0]!.signal?.aborted).toBe(true);
  });

  it.each(calls)('$name: a declared 4 GiB is refused before a byte is read', async ({ call }) => {
    const { stream, seen } = endlessBody(CHUNK);
    const log = stubFetch(() => new Response(stream, { headers: { 'Content-Length': String(4 * 1024 ** 3) } }));
    await expect(call()).rejects.toMatchObject({ message: INVALID });
    expect(seen.bytes).toBe(0);
    expect(log[0]!.signal?.aborted).toBe(true);
  });

  it.each(calls)('$name: a body of exactly the ceiling, declared or not, is read', async ({ call, ceiling }) => {
    const body = envelopeOfSize({ online: true, version: '1.0.0' }, ceiling);
    for (const headers of [{}, { 'Content-Length': String(ceiling) }] as Record<string, string>[]) {
      stubFetch(() => new Response(body, { headers }));
      await expect(call()).resolves.toBeTruthy();
    }
  });
});
