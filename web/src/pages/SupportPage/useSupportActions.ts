import { useEffect, useRef, useState } from 'react';
import { useAuthStore } from '../../auth/authStore';
import { notify } from '../../components/notices';
import { supportTexts as t } from '../../i18n/support';
import { errorText } from '../../lib/errorText';
import { generateSupportReport, uploadSupportReport, type SupportReportResult } from '../../native';
import { formatReportSize } from './probes';

const COPIED_MS = 2_000;

// Called straight from the click: WebKit grants the clipboard only within a user gesture. The write
// starts before the function's first await, so within the click; a throw rejects the promise.
async function copyText(text: string): Promise<void> {
  await navigator.clipboard.writeText(text);
}

// The report's buttons: make it, send it, copy its path and the code the staff gave back.
export function useSupportActions() {
  const [report, setReport] = useState<SupportReportResult | null>(null);
  const [generating, setGenerating] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [code, setCode] = useState<string | null>(null);
  const [pathCopied, setPathCopied] = useState(false);
  const live = useRef(true);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
      clearTimeout(copiedTimer.current);
    };
  }, []);

  const generate = async () => {
    setGenerating(true);
    try {
      const result = await generateSupportReport();
      if (!live.current) return;
      setReport(result);
      notify.success(t.generated(result.fileCount, formatReportSize(result.totalSizeBytes)));
    } catch (failure) {
      notify.error(errorText(failure, t.generateFailed));
    } finally {
      if (live.current) setGenerating(false);
    }
  };

  const upload = async () => {
    if (!report) return;
    setUploading(true);
    try {
      const result = await uploadSupportReport(report.zipPath, useAuthStore.getState().state.username || undefined);
      if (!live.current) return;
      setCode(result.code);
      notify.success(t.uploaded(result.code));
    } catch (failure) {
      notify.error(errorText(failure, t.uploadFailed));
    } finally {
      if (live.current) setUploading(false);
    }
  };

  const copyPath = () => {
    if (!report) return;
    copyText(report.zipPath).then(
      () => {
        notify.success(t.pathCopied);
        if (!live.current) return;
        setPathCopied(true);
        clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setPathCopied(false), COPIED_MS);
      },
      () => notify.error(t.pathCopyFailed),
    );
  };

  const copyCode = () => {
    if (!code) return;
    copyText(code).then(
      () => notify.success(t.codeCopied),
      () => notify.error(t.codeCopyFailed),
    );
  };

  return { report, generating, uploading, code, pathCopied, generate, upload, copyPath, copyCode };
}

export type SupportActions = ReturnType<typeof useSupportActions>;
