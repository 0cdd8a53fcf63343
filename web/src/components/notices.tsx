import type { ReactNode } from 'react';
import toast, { Toaster } from 'react-hot-toast';

const NOTICE_MS = 4500;

// The notice area, top right, in the launcher's colours.
export function NoticeArea() {
  return (
    <Toaster
      position="top-right"
      toastOptions={{
        duration: NOTICE_MS,
        style: {
          background: '#1c1812',
          color: '#f5e8c7',
          border: '1px solid rgba(212,160,23,0.38)',
          borderRadius: '3px',
          fontFamily: 'Inter, system-ui, sans-serif',
          fontSize: '13px',
          boxShadow: '0 12px 30px rgba(0,0,0,0.6)',
        },
        success: { iconTheme: { primary: '#d4a017', secondary: '#1c1812' } },
        error: { iconTheme: { primary: '#d97070', secondary: '#1c1812' } },
      }}
    />
  );
}

export interface UndoNotice {
  content: ReactNode;
  actionLabel: string;
  durationMs: number;
  onAction: () => void;
}

export const notify = {
  success: (text: string) => void toast.success(text),
  error: (text: string) => void toast.error(text),
  // A notice with one action button; the action closes it.
  undo: ({ content, actionLabel, durationMs, onAction }: UndoNotice) =>
    void toast(
      (notice) => (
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
      ),
      { duration: durationMs },
    ),
};
