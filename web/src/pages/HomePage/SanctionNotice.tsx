import { homeTexts as t } from '../../i18n/home';
import { formatDateTime } from '../../lib/format';
import type { useSanction } from './useSanction';

interface SanctionNoticeProps {
  sanction: ReturnType<typeof useSanction>;
  // Only a Microsoft account can ask for its file.
  canAskFile: boolean;
}

// An active ban: the player may still launch; the file says why and until when.
export function SanctionNotice({ sanction, canAskFile }: SanctionNoticeProps) {
  const { status, file, loadingFile, loadFile } = sanction;
  if (!status?.ban?.active) return null;
  const ban = file?.ban;
  return (
    <div className="home-notice home-notice-danger" role="status">
      <p>{t.sanctionActive}</p>
      {canAskFile && !file && (
        <button
          type="button"
          className="ou-btn ou-btn-ghost ou-btn-sm"
          disabled={loadingFile}
          onClick={() => void loadFile()}
        >
          {loadingFile ? t.sanctionLoading : t.sanctionShowFile}
        </button>
      )}
      {ban?.active && (
        <div className="home-sanction-file">
          {ban.reason && <p>{`${t.sanctionReason}${ban.reason}`}</p>}
          <p>{ban.expiresAt ? `${t.sanctionEnds}${formatDateTime(ban.expiresAt)}` : t.sanctionPermanent}</p>
          {(file?.warnings ?? 0) > 0 && <p>{`${t.sanctionWarnings}${file!.warnings}`}</p>}
          <p>{t.sanctionContest}</p>
        </div>
      )}
    </div>
  );
}
