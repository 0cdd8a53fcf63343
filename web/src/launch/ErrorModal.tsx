import { IconWarning } from '../components/icons';
import { Modal } from '../components/Modal';
import { launchTexts } from '../i18n/launch';
import './launch.css';

interface ErrorModalProps {
  open: boolean;
  onClose: () => void;
  title?: string;
  message: string;
  details?: string;
  onRetry?: () => void;
}

export function ErrorModal({ open, onClose, title, message, details, onRetry }: ErrorModalProps) {
  return (
    <Modal
      open={open}
      onClose={onClose}
      variant="danger"
      title={title || launchTexts.errorTitle}
      icon={<IconWarning size={18} className="launch-error-icon" />}
      footer={
        <>
          <button type="button" className="ou-btn ou-btn-ghost" onClick={onClose}>
            {launchTexts.close}
          </button>
          {onRetry && (
            <button type="button" className="ou-btn ou-btn-danger" onClick={onRetry}>
              {launchTexts.retry}
            </button>
          )}
        </>
      }
    >
      <p className="launch-error-message">{message}</p>
      {details && <pre className="launch-error-details">{details}</pre>}
    </Modal>
  );
}
