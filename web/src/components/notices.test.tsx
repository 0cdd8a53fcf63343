import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import toast from 'react-hot-toast';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { actAsync } from '../testing/actAsync';
import { NOTICE_EXIT_MS, NOTICE_MS, NoticeArea, notify } from './notices';

beforeEach(() => {
  vi.useFakeTimers();
  toast.remove();
  render(<NoticeArea />);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const wait = (ms: number) => actAsync(() => vi.advanceTimersByTime(ms));
const present = (text: string) => screen.queryByText(text) !== null;
// The notice's own box, where a pointer rests on it.
const box = (text: string) => screen.getByText(text).closest('.notice')!;
const pointerOnto = (element: Element) => {
  fireEvent.pointerEnter(element);
  fireEvent.mouseEnter(element);
};
const pointerOff = (element: Element) => {
  fireEvent.pointerLeave(element);
  fireEvent.mouseLeave(element);
};

// A dismissed notice stays in the page for its exit. Each step is its own act, so that what a timer
// sets going is in place before the next step: dismissed at `ms` (from now) and not before, the
// notice is still there one millisecond before `ms` + the exit, and gone at it.
async function leavesAt(text: string, ms: number) {
  if (ms > 0) {
    await wait(ms - 1);
    expect(present(text)).toBe(true);
  }
  await wait(ms > 0 ? 1 : 0);
  await wait(NOTICE_EXIT_MS - 1);
  expect(present(text)).toBe(true);
  await wait(1);
  expect(present(text)).toBe(false);
}

describe('notices', () => {
  it.each([
    ['a success', () => notify.success('Modpack à jour.'), 'Modpack à jour.'],
    ['an error', () => notify.error('Clé admin requise.'), 'Clé admin requise.'],
  ])('%s leaves 4,500 ms after it shows', async (_kind, show, text) => {
    act(show);
    expect(present(text)).toBe(true);
    // The lifetime as written, not as the module says: a changed NOTICE_MS must show here.
    await leavesAt(text, 4_500);
  });

  it('a pointer resting on a notice holds that one only; it leaves once the pointer does', async () => {
    act(() => notify.success('Premier'));
    act(() => notify.error('Second'));
    await wait(1000);
    pointerOnto(box('Premier'));
    await leavesAt('Second', NOTICE_MS - 1000);
    await wait(10_000);
    expect(present('Premier')).toBe(true);
    pointerOff(box('Premier'));
    await leavesAt('Premier', 0);
  });

  it('after an undo notice’s action, the next notice leaves on time though the pointer was on the undo one', async () => {
    const onAction = vi.fn(() => notify.success('Profil Survie restauré.'));
    act(() => notify.undo({ content: 'Profil Survie supprimé.', actionLabel: 'Annuler', durationMs: 5000, onAction }));
    await wait(2000);
    const undo = box('Profil Survie supprimé.');
    pointerOnto(undo);
    fireEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    expect(onAction).toHaveBeenCalledOnce();
    await leavesAt('Profil Survie restauré.', NOTICE_MS);
  });

  it('an undo notice lasts its own time', async () => {
    act(() =>
      notify.undo({
        content: 'Profil Survie supprimé.',
        actionLabel: 'Annuler',
        durationMs: 5000,
        onAction: () => undefined,
      }),
    );
    await leavesAt('Profil Survie supprimé.', 5000);
  });
});
