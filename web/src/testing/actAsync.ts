import { act } from '@testing-library/react';

// A step in act's async form, for a step that awaits nothing itself: it runs inside the act, and the
// act ends once what it set going has settled, as with `await act(async () => step())`.
export function actAsync(step: () => unknown = () => undefined): Promise<void> {
  return act(() => {
    step();
    return Promise.resolve();
  });
}
