import { IconCheck, IconCopy } from '../../components/icons';
import { supportTexts as t } from '../../i18n/support';
import type { SupportReportResult } from '../../native';
import { formatReportSize } from './probes';
import type { SupportActions } from './useSupportActions';

function Flag({ label, on }: { label: string; on: boolean }) {
  return (
    <li>
      {label}
      {on ? t.yes : t.no}
    </li>
  );
}

function ReportResult({
  report,
  pathCopied,
  onCopyPath,
}: {
  report: SupportReportResult;
  pathCopied: boolean;
  onCopyPath: () => void;
}) {
  return (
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
          onClick={onCopyPath}
        >
          {pathCopied ? <IconCheck /> : <IconCopy />}
        </button>
      </div>
      <p className="support-muted">{t.shareLine}</p>
    </div>
  );
}

// What the report holds, the button that makes it, then the way to send it and the code back.
export function ReportCard({ actions, lastError }: { actions: SupportActions; lastError: string | null }) {
  const { report, code } = actions;
  return (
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
      <button type="button" className="ou-btn" disabled={actions.generating} onClick={() => void actions.generate()}>
        {actions.generating ? t.generating : t.generate}
      </button>
      {report && <ReportResult report={report} pathCopied={actions.pathCopied} onCopyPath={actions.copyPath} />}
      {code ? (
        <div className="support-code">
          <p>{t.codeTitle}</p>
          <p className="support-code-value">{code}</p>
          <button type="button" className="ou-btn" onClick={actions.copyCode}>
            <IconCopy />
            {t.copyCode}
          </button>
        </div>
      ) : (
        report && (
          <button
            type="button"
            className="ou-btn ou-btn-primary"
            disabled={actions.uploading}
            onClick={() => void actions.upload()}
          >
            {actions.uploading ? t.sending : t.send}
          </button>
        )
      )}
    </section>
  );
}
