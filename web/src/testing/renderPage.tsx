// Renders one page inside a router with the notice area, for the pages' jsdom tests.
import { act, render } from '@testing-library/react';
import type { ReactNode } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import toast from 'react-hot-toast';
import { vi } from 'vitest';
import { NoticeArea } from '../components/notices';
// Loaded up front: the page reaches the host through lazy imports of these, which the first test
// would otherwise wait for.
import '../native/framework/core';
import '../native/framework/store';
import '../native/framework/opener';

// A page test walks through many renders; on a loaded machine the default 5 s bound is too tight.
vi.setConfig({ testTimeout: 30_000 });

function Where() {
  const { pathname } = useLocation();
  return <output data-testid="where">{pathname}</output>;
}

export function renderPage(path: string, element: ReactNode, others: string[] = []) {
  // Notices live in one page-wide list: those of an earlier test go first.
  toast.remove();
  return render(
    <MemoryRouter initialEntries={[path]}>
      <Routes>
        <Route path={path} element={element} />
        {others.map((p) => (
          <Route key={p} path={p} element={<p>{p}</p>} />
        ))}
      </Routes>
      <Where />
      <NoticeArea />
    </MemoryRouter>,
  );
}

// Lets every pending promise and timer-free continuation run; with fake timers, advances by `ms`.
export async function flush(ms = 0) {
  for (let i = 0; i < 10; i++) {
    await act(async () => {
      if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(i === 0 ? ms : 0);
      await new Promise((resolve) => setImmediate(resolve));
    });
  }
}
