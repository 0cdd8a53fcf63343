import { IconDownload } from '../components/icons';
import { Modal } from '../components/Modal';
import { commonTexts } from '../i18n/fr';
import { syncModalTexts } from '../i18n/modpack';
import { useModpackStore } from '../stores/modpackStore';
import { SyncProgress } from './SyncProgress';

interface SyncModalProps {
  open: boolean;
  onClose: () => void;
}

// The progress of a sync or repair. It cannot be closed until the run has ended, one way or the other.
export function SyncModal({ open, onClose }: SyncModalProps) {
  const name = useModpackStore((s) => s.manifest?.name ?? null);
  const version = useModpackStore((s) => s.manifest?.version ?? '');
  const finished = useModpackStore((s) => s.status === 'completed');
  const status = useModpackStore((s) => s.status);
  const error = useModpackStore((s) => s.error);
  const failed = status === 'failed' || (error !== null && error !== '');
  const ended = finished || failed;

  return (
    <Modal
      open={open}
      onClose={onClose}
      blocking={!ended}
      title={name === null ? syncModalTexts.titleNoManifest : syncModalTexts.title(name, version)}
      icon={
        <span className="sync-modal-icon">
          <IconDownload size={20} />
        </span>
      }
      footer={
        ended ? (
          <button type="button" className="ou-btn ou-btn-primary" onClick={onClose}>
            {commonTexts.close}
          </button>
        ) : undefined
      }
    >
      <div className="sync-modal-body">
        <SyncProgress showIdle />
        <p className="muted">{syncModalTexts.integrity}</p>
        {finished ? (
          <div className="log-console sync-modal-result done">
            {syncModalTexts.doneMark}
            {syncModalTexts.done}
          </div>
        ) : (
          failed &&
          error && (
            <div className="log-console sync-modal-result failed">
              {syncModalTexts.failedMark} {error}
            </div>
          )
        )}
      </div>
    </Modal>
  );
}
