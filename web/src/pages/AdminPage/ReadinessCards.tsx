import { adminTexts as t } from '../../i18n/admin';
import { Card, Row, shown } from './AdminCard';
import type { Readiness } from './readiness';
import { statusPillClass, statusText } from './status';

function ChecksCard({ report }: { report: Readiness }) {
  const { minecraftRuntime: runtime, vantorBridge: bridge } = report;
  const nextActions = report.nextActions ?? [];
  return (
    <Card title={t.checksTitle}>
      {Object.entries(report.checks ?? {}).map(([name, status]) => (
        <Row key={name} label={name}>
          <span className={statusPillClass(status)}>{statusText(status)}</span>
        </Row>
      ))}
      {nextActions.length > 0 && (
        <>
          <h3 className="admin-subheading">{t.nextActions}</h3>
          <ul className="admin-list">
            {nextActions.map((action, i) => (
              <li key={i}>{action}</li>
            ))}
          </ul>
        </>
      )}
      {runtime?.error && (
        <p className="admin-error">
          {t.minecraftError}
          {runtime.error}
        </p>
      )}
      {bridge?.error && (
        <p className="admin-error">
          {t.bridgeError}
          {bridge.error}
        </p>
      )}
    </Card>
  );
}

function RuntimeCard({ report }: { report: Readiness }) {
  const { minecraftRuntime: runtime, vantorBridge: bridge } = report;
  return (
    <Card title={t.runtimeTitle}>
      <Row label={t.runtimeRows.minecraft}>
        {shown(runtime?.host)}
        {t.portSeparator}
        {shown(runtime?.port)}
      </Row>
      <Row label={t.runtimeRows.latency}>
        {runtime?.latencyMs === null || runtime?.latencyMs === undefined ? t.none : `${runtime.latencyMs}${t.ms}`}
      </Row>
      <Row label={t.runtimeRows.configured}>{bridge?.configured ? t.yes : t.no}</Row>
      <Row label={t.runtimeRows.http}>{shown(bridge?.httpStatus)}</Row>
      <p className="admin-muted">
        {t.bridgeBase}
        {bridge?.baseUrl ? bridge.baseUrl : t.bridgeBaseMissing}
      </p>
    </Card>
  );
}

function DownloadsCard({ report }: { report: Readiness }) {
  const urlChecks = Object.entries(report.launcher?.urlChecks ?? {});
  return (
    <Card title={t.downloadsTitle}>
      {urlChecks.length === 0 ? (
        <p className="admin-muted">{t.downloadsDeepOff}</p>
      ) : (
        urlChecks.map(([name, check]) => (
          <Row key={name} label={name}>
            {check.ok ? (
              <span className="status-pill success">
                {t.downloadOk}
                {check.contentLength ?? check.expectedSize ?? 0}
                {t.bytes}
              </span>
            ) : (
              <span className="status-pill danger">{check.error || t.downloadError}</span>
            )}
          </Row>
        ))
      )}
    </Card>
  );
}

function PublishedCard({ report }: { report: Readiness }) {
  const modpack = report.modpack;
  const warnings = modpack?.warnings ?? [];
  return (
    <Card title={t.publishedTitle}>
      <Row label={t.publishedRows.files}>{shown(modpack?.files)}</Row>
      <Row label={t.publishedRows.mods}>{shown(modpack?.mods)}</Row>
      <Row label={t.publishedRows.source}>{modpack?.sourceAvailable ? t.sourceAvailable : t.sourceMissing}</Row>
      <Row label={t.publishedRows.warnings}>{warnings.length}</Row>
      {warnings.length > 0 && (
        <ul className="admin-list">
          {warnings.map((w, i) => (
            <li key={i}>{w}</li>
          ))}
        </ul>
      )}
    </Card>
  );
}

// The report's detail: the checks, the game server and bridge, the downloads and the published pack.
export function ReadinessCards({ report }: { report: Readiness }) {
  return (
    <div className="grid-2">
      <ChecksCard report={report} />
      <RuntimeCard report={report} />
      <DownloadsCard report={report} />
      <PublishedCard report={report} />
    </div>
  );
}
