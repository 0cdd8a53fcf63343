import { useEffect, useRef, useState } from 'react';
import { apiUrl } from '../../api/client';
import { errorText } from '../../lib/errorText';
import { fetchHealth } from '../../api/endpoints';
import { httpRequest } from '../../api/http';
import { useAuthStore } from '../../auth/authStore';
import { IconCheck, IconCopy, IconRefresh } from '../../components/icons';
import { notify } from '../../components/notices';
import { PageHeader } from '../../components/PageHeader';
import { communityUrl } from '../../config/hosts';
import { supportTexts as t } from '../../i18n/support';
import { generateSupportReport, openExternal, uploadSupportReport, type SupportReportResult } from '../../native';
import { useModpackStore } from '../../stores/modpackStore';
import './support.css';

export const PROBE_TIMEOUT_MS = 10_000;
const COPIED_MS = 2_000;

type ProbeStatus = 'pending' | 'ok' | 'error';

export interface ProbeRow {
  endpoint: string;
  label: string;
  status: ProbeStatus;
  latencyMs?: number;
  detail?: string;
}

const PROBES: readonly { endpoint: string; label: string }[] = [
  { endpoint: '/health', label: t.probes.health },
  { endpoint: '/api/manifest', label: t.probes.manifest },
  { endpoint: '/api/status', label: t.probes.status },
  { endpoint: '/api/news', label: t.probes.news },
];

// Decimal point, one decimal, French unit words.
export function formatReportSize(bytes: number): string {
  if (bytes >= 1_048_576) return t.sizeMo((bytes / 1_048_576).toFixed(1));
  if (bytes >= 1_024) return t.sizeKo((bytes / 1_024).toFixed(1));
  return t.sizeBytes(bytes);
}

async function probe(endpoint: string): Promise<string | undefined> {
  if (endpoint === '/health') {
    const health = await fetchHealth();
    const states = Object.values(health?.checks ?? {});
    return states.some((s) => s !== 'ok') ? t.healthPartial : t.healthOk;
  }
  await httpRequest({ url: apiUrl(endpoint), timeoutMs: PROBE_TIMEOUT_MS });
  return undefined;
}

function Flag({ label, on }: { label: string; on: boolean }) {
  return (
    <li>
      {label}
      {on ? t.yes : t.no}
    </li>
  );
}

export default function SupportPage() {
  const username = useAuthStore((s) => s.state.username);
  const lastError = useModpackStore((s) => s.error);
  const [rows, setRows] = useState<ProbeRow[]>([]);
  const [probing, setProbing] = useState(false);
  const [report, setReport] = useState<SupportReportResult | null>(null);
  const [generating, setGenerating] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [code, setCode] = useState<string | null>(null);
  const [pathCopied, setPathCopied] = useState(false);
  const live = useRef(true);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  const runProbes = async () => {
    setProbing(true);
    const current: ProbeRow[] = PROBES.map((p) => ({ ...p, status: 'pending' }));
    setRows([...current]);
    // One after the other: each starts when the previous has ended.
    for (let i = 0; i < current.length; i++) {
      const row = current[i]!;
      const start = performance.now();
      try {
        const detail = await probe(row.endpoint);
        current[i] = { ...row, status: 'ok', latencyMs: Math.round(performance.now() - start), detail };
      } catch (failure) {
        current[i] = {
          ...row,
          status: 'error',
          latencyMs: Math.round(performance.now() - start),
          detail: errorText(failure, t.probeError),
        };
      }
      if (live.current) setRows([...current]);
    }
    if (live.current) setProbing(false);
  };

  useEffect(() => {
    live.current = true;
    void runProbes();
    return () => {
      live.current = false;
      clearTimeout(copiedTimer.current);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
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
      const result = await uploadSupportReport(report.zipPath, username || undefined);
      if (!live.current) return;
      setCode(result.code);
      notify.success(t.uploaded(result.code));
    } catch (failure) {
      notify.error(errorText(failure, t.uploadFailed));
    } finally {
      if (live.current) setUploading(false);
    }
  };

  // Called straight from the click: WebKit grants the clipboard only within a user gesture.
  const copyPath = () => {
    if (!report) return;
    let writing: Promise<void>;
    try {
      writing = navigator.clipboard.writeText(report.zipPath);
    } catch (failure) {
      writing = Promise.reject(failure);
    }
    writing.then(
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
    let writing: Promise<void>;
    try {
      writing = navigator.clipboard.writeText(code);
    } catch (failure) {
      writing = Promise.reject(failure);
    }
    writing.then(
      () => notify.success(t.codeCopied),
      () => notify.error(t.codeCopyFailed),
    );
  };

  const anyPending = rows.length === 0 || rows.some((r) => r.status === 'pending');
  const allOk = rows.every((r) => r.status === 'ok');

  return (
    <section className="page" data-page="support">
      <PageHeader title={t.title} subtitle={t.subtitle} />

      <section className="card support-card" aria-labelledby="support-connectivity">
        <div className="support-card-head">
          <h2 id="support-connectivity">{t.connectivityTitle}</h2>
          <button type="button" className="ou-btn ou-btn-sm" disabled={probing} onClick={() => void runProbes()}>
            <IconRefresh />
            {probing ? t.testing : t.retest}
          </button>
        </div>
        <ul className="support-probes">
          {rows.map((row) => (
            <li key={row.endpoint} className="support-probe" data-status={row.status}>
              <span className={`status-dot support-dot ${row.status}`} aria-hidden="true" />
              <span className="support-probe-text">
                <span className="support-probe-label">{row.label}</span>
                {row.detail && <span className="support-muted">{row.detail}</span>}
              </span>
              <span className="support-latency">
                {row.status === 'pending' ? t.pending : row.latencyMs === undefined ? t.noLatency : `${row.latencyMs}${t.ms}`}
              </span>
            </li>
          ))}
        </ul>
        {!anyPending && <p className="support-summary">{allOk ? t.allOk : t.someDown}</p>}
      </section>

      {lastError && (
        <section className="card support-card support-last-error" aria-labelledby="support-last-error">
          <h2 id="support-last-error">{t.lastErrorTitle}</h2>
          <p>{lastError}</p>
          <p className="support-muted">{t.lastErrorNote}</p>
        </section>
      )}

      <section className="card support-card" aria-labelledby="support-report">
        <h2 id="support-report">{t.reportTitle}</h2>
        <p className="support-muted">{t.reportIntro}</p>
        <ul className="support-list">
          {t.reportItems.map((item) => (
            <li key={item}>{item}</li>
          ))}
          {lastError && <li className="support-error-item">{t.reportLastError}</li>}
        </ul>
        <p className="support-muted">{t.reportPrivacy}</p>
        <button type="button" className="ou-btn" disabled={generating} onClick={() => void generate()}>
          {generating ? t.generating : t.generate}
        </button>

        {report && (
          <div className="support-result">
            <p>{t.reportDone}</p>
            <ul className="support-list">
              <li>
                {t.files}
                {report.fileCount}
              </li>
              <li>
                {t.size}
                {formatReportSize(report.totalSizeBytes)}
              </li>
              <Flag label={t.launcherLogs} on={report.includesLauncherLogs} />
              <Flag label={t.minecraftLogs} on={report.includesMinecraftLogs} />
              <Flag label={t.crashReports} on={report.includesCrashReports} />
              <Flag label={t.systemInfo} on={report.includesSystemInfo} />
            </ul>
            <div className="support-path">
              <code>{report.zipPath}</code>
              <button
                type="button"
                className="ou-btn ou-btn-sm ou-btn-ghost"
                title={t.copyPath}
                aria-label={t.copyPath}
                onClick={copyPath}
              >
                {pathCopied ? <IconCheck /> : <IconCopy />}
              </button>
            </div>
            <p className="support-muted">{t.shareLine}</p>
          </div>
        )}

        {code ? (
          <div className="support-code">
            <p>{t.codeTitle}</p>
            <p className="support-code-value">{code}</p>
            <button type="button" className="ou-btn" onClick={copyCode}>
              <IconCopy />
              {t.copyCode}
            </button>
          </div>
        ) : (
          report && (
            <button type="button" className="ou-btn ou-btn-primary" disabled={uploading} onClick={() => void upload()}>
              {uploading ? t.sending : t.send}
            </button>
          )
        )}
      </section>

      <section className="support-faq" aria-labelledby="support-faq">
        <h2 id="support-faq">{t.faqTitle}</h2>
        <div className="support-faq-grid">
          {t.faq(communityUrl).map((item) => (
            <article key={item.q} className="card support-faq-card">
              <h3>{item.q}</h3>
              <p>
                {item.a.length === 1 ? (
                  item.a[0]
                ) : (
                  <>
                    {item.a[0]}
                    <a
                      href={item.a[1]}
                      onClick={(e) => {
                        e.preventDefault();
                        openExternal(item.a[1]!);
                      }}
                    >
                      {item.a[1]}
                    </a>
                    {item.a[2]}
                  </>
                )}
              </p>
            </article>
          ))}
        </div>
      </section>

      <p className="support-footer">{t.footer}</p>
    </section>
  );
}
