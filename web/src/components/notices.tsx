import { useEffect, useState, type ReactNode } from 'react';
import toast, { ToastBar, Toaster, type Toast } from 'react-hot-toast';

export const NOTICE_MS = 4500;
// A dismissed notice fades out for this long before it leaves the page.
export const NOTICE_EXIT_MS = 1000;

// How long each shown notice stays, by its id. The library's own clock is not used: it pauses every
// notice while the pointer is anywhere over the area, and resumes only on a leave event that never
// comes when the notice under the pointer is removed (an undo notice after its action, say).
const lifetimes = new Map<string, number>();

function lasting(id: string, lifetimeMs: number): void {
  lifetimes.set(id, lifetimeMs);
}

// One notice: it leaves its lifetime after it was shown, held only while the pointer rests on it.
function Notice({ notice }: { notice: Toast }) {
  const { id, visible, createdAt } = notice;
  const [pointerOn, setPointerOn] = useState(false);
  useEffect(() => {
    if (!visible || pointerOn) return;
    const left = createdAt + (lifetimes.get(id) ?? NOTICE_MS) - Date.now();
    const timer = setTimeout(
      () => {
        lifetimes.delete(id);
        toast.dismiss(id);
      },
      Math.max(0, left),
    );
    return () => clearTimeout(timer);
  }, [id, visible, createdAt, pointerOn]);
  return (
    <div className="notice" onPointerEnter={() => setPointerOn(true)} onPointerLeave={() => setPointerOn(false)}>
      <ToastBar toast={notice} position="top-right" />
    </div>
  );
}

// The notice area, top right under the title bar (clear of the window buttons), in the launcher's
// colours.
export function NoticeArea() {
  return (
    <Toaster
      position="top-right"
      containerStyle={{ top: 'calc(var(--titlebar-height) + 8px)' }}
      toastOptions={{
        duration: Infinity,
        removeDelay: NOTICE_EXIT_MS,
        style: {
          background: '#1c1812',
          color: '#f5e8c7',
          border: '1px solid rgba(212,160,23,0.38)',
          borderRadius: '3px',
          fontFamily: 'var(--font-notice)',
          fontSize: '13px',
          boxShadow: '0 12px 30px rgba(0,0,0,0.6)',
        },
        success: { iconTheme: { primary: '#d4a017', secondary: '#1c1812' } },
        error: { iconTheme: { primary: '#d97070', secondary: '#1c1812' } },
      }}
    >
      {(notice) => <Notice notice={notice} />}
    </Toaster>
  );
}

export interface UndoNotice {
  content: ReactNode;
  actionLabel: string;
  durationMs: number;
  onAction: () => void;
}

export const notify = {
  success: (text: string) => lasting(toast.success(text), NOTICE_MS),
  error: (text: string) => lasting(toast.error(text), NOTICE_MS),
  // A notice with one action button; the action closes it.
  undo: ({ content, actionLabel, durationMs, onAction }: UndoNotice) =>
    lasting(
      toast((notice) => (
        <span className="undo-notice">
          <span>{content}</span>
          <button
            type="button"
            className="text-btn"
            onClick={() => {
              toast.dismiss(notice.id);
              onAction();
            }}
          >
            {actionLabel}
          </button>
        </span>
      )),
      durationMs,
    ),
};
