import { useEffect, useState } from 'react';
import { fetchMySanctions, fetchSanctionStatusOrNull, type SanctionFile, type SanctionStatus } from '../../api';
import { notify } from '../../components/notices';
import { homeTexts as t } from '../../i18n/home';
import type { AuthState } from '../../native';

// The Microsoft account's sanction, asked again when the account changes, and its file on demand.
export function useSanction(auth: AuthState) {
  // The status with the account it was asked for: an answer that comes after the account changed
  // stays unseen.
  const [answer, setAnswer] = useState<{ name: string; status: SanctionStatus | null } | null>(null);
  const [file, setFile] = useState<SanctionFile | null>(null);
  const [loadingFile, setLoadingFile] = useState(false);
  const microsoftName = auth.mode === 'microsoft' ? auth.username : null;
  // Another account shows no sanction nor file from the render that brings it.
  const [shownFor, setShownFor] = useState({ mode: auth.mode, microsoftName });
  if (shownFor.mode !== auth.mode || shownFor.microsoftName !== microsoftName) {
    setShownFor({ mode: auth.mode, microsoftName });
    setAnswer(null);
    setFile(null);
  }
  const status = answer !== null && answer.name === microsoftName ? answer.status : null;

  useEffect(() => {
    if (!microsoftName) return;
    let current = true;
    void fetchSanctionStatusOrNull(microsoftName).then(
      (found) => current && setAnswer({ name: microsoftName, status: found }),
    );
    return () => {
      current = false;
    };
  }, [auth.mode, microsoftName]);

  const loadFile = async () => {
    setLoadingFile(true);
    try {
      setFile(await fetchMySanctions(auth.uuid, auth.accessToken ?? ''));
    } catch {
      notify.error(t.sanctionFileFailed);
    } finally {
      setLoadingFile(false);
    }
  };

  return { status, file, loadingFile, loadFile };
}
