import { useEffect, useState } from 'react';
import { fetchMySanctions, fetchSanctionStatusOrNull, type SanctionFile, type SanctionStatus } from '../../api';
import { notify } from '../../components/notices';
import { homeTexts as t } from '../../i18n/home';
import type { AuthState } from '../../native';

// The Microsoft account's sanction, asked again when the account changes, and its file on demand.
export function useSanction(auth: AuthState) {
  const [status, setStatus] = useState<SanctionStatus | null>(null);
  const [file, setFile] = useState<SanctionFile | null>(null);
  const [loadingFile, setLoadingFile] = useState(false);
  const microsoftName = auth.mode === 'microsoft' ? auth.username : null;

  useEffect(() => {
    setStatus(null);
    setFile(null);
    if (!microsoftName) return;
    let current = true;
    void fetchSanctionStatusOrNull(microsoftName).then((found) => current && setStatus(found));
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
