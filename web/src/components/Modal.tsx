import { useEffect, useId, useRef, type ReactNode } from 'react';
import { commonTexts } from '../i18n/fr';
import { IconClose } from './icons';
import { OrnateCorner } from './OrnateCorner';

interface ModalProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  icon?: ReactNode;
  children?: ReactNode;
  footer?: ReactNode;
  blocking?: boolean;
  variant?: 'default' | 'danger';
}

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

// Keeps Tab inside the dialog while it is open and gives focus back to where it was when it closes.
function useFocusTrap(open: boolean, dialog: React.RefObject<HTMLDivElement | null>) {
  useEffect(() => {
    if (!open) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const node = dialog.current;
    const first = node?.querySelector<HTMLElement>(FOCUSABLE);
    (first ?? node)?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Tab' || !node) return;
      const items = Array.from(node.querySelectorAll<HTMLElement>(FOCUSABLE));
      if (items.length === 0) {
        event.preventDefault();
        node.focus();
        return;
      }
      const head = items[0]!;
      const tail = items[items.length - 1]!;
      const inside = node.contains(document.activeElement);
      if (event.shiftKey && (document.activeElement === head || !inside)) {
        event.preventDefault();
        tail.focus();
      } else if (!event.shiftKey && (document.activeElement === tail || !inside)) {
        event.preventDefault();
        head.focus();
      }
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      if (before && document.contains(before)) before.focus();
    };
  }, [open, dialog]);
}

export function Modal({
  open,
  onClose,
  title,
  icon,
  children,
  footer,
  blocking = false,
  variant = 'default',
}: ModalProps) {
  const dialog = useRef<HTMLDivElement>(null);
  const titleId = useId();
  useFocusTrap(open, dialog);

  useEffect(() => {
    if (!open || blocking) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [open, blocking, onClose]);

  if (!open) return null;
  const danger = variant === 'danger';
  return (
    <div className="modal-backdrop" onClick={blocking ? undefined : onClose}>
      <div
        ref={dialog}
        className={danger ? 'modal modal-danger' : 'modal'}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onClick={(event) => event.stopPropagation()}
      >
        <OrnateCorner position="tl" />
        <OrnateCorner position="tr" />
        <header className="modal-header">
          {icon}
          <h2 id={titleId} className="modal-title">
            {title}
          </h2>
          {!blocking && (
            <button type="button" className="modal-close" aria-label={commonTexts.close} onClick={onClose}>
              <IconClose size={16} />
            </button>
          )}
        </header>
        <div className="modal-body">{children}</div>
        {footer && <footer className="modal-footer">{footer}</footer>}
      </div>
    </div>
  );
}
