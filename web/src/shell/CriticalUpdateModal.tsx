import { useState } from 'react';
import { IconDownload, IconRefresh, IconWarning } from '../components/icons';
import { Modal } from '../components/Modal';
import { shellTexts } from '../i18n/fr';
import type { LauncherUpdateState } from './launcherUpdate';
import { useInstallUpdate } from './UpdateBanner';

const noClose = () => undefined;

// No way to close it; a failed installation says why inside the modal and the button works again.
export function CriticalUpdateModal({ update }: { update: LauncherUpdateState }) {
  const [failure, setFailure] = useState<string | null>(null);
  const { installing, install } = useInstallUpdate((message) => setFailure(shellTexts.updateFailed(message)));
  if (!update.available || !update.critical) return null;
  const version = update.version ?? '';
  return (
    <Modal
      open
      blocking
      variant="danger"
      onClose={noClose}
      title={shellTexts.updateRequired}
      icon={<IconWarning size={18} />}
      footer={
        <button
          type="button"
          className="ou-btn ou-btn-danger"
          disabled={installing}
          onClick={() => {
            setFailure(null);
            void install();
          }}
        >
          {installing ? <IconRefresh size={14} /> : <IconDownload size={14} />}
          {installing ? shellTexts.installing : shellTexts.installVersion(version)}
        </button>
      }
    >
      <div role="alert">
        <p>
          <strong>{shellTexts.criticalLead}</strong>
        </p>
        <p>{shellTexts.criticalBody}</p>
      </div>
      {failure && (
        <p className="modal-error" role="alert">
          {failure}
        </p>
      )}
    </Modal>
  );
}
