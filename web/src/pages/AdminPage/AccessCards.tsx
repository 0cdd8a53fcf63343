import { IconRefresh } from '../../components/icons';
import { adminTexts as t } from '../../i18n/admin';
import { formatDateTime } from '../../lib/format';
import { Card, Row, shown } from './AdminCard';
import type { Readiness } from './readiness';
import { modLoaderLabel, statusPillClass } from './status';
import type { AdminData } from './useAdminData';

// The staff key, the deep-check switch and the button that loads the report.
export function AccessCard({ data }: { data: AdminData }) {
  return (
    <Card title={t.accessTitle}>
      <p className="admin-muted">{t.accessText}</p>
      <input
        aria-label={t.keyPlaceholder}
        className="ou-input"
        type="password"
        autoComplete="off"
        placeholder={t.keyPlaceholder}
        value={data.key}
        onChange={(e) => data.setKey(e.target.value)}
      />
      <label className="admin-check">
        <input type="checkbox" checked={data.deep} onChange={(e) => data.setDeep(e.target.checked)} />
        {t.deep}
      </label>
      <button
        type="button"
        className="ou-btn ou-btn-primary"
        disabled={data.loading}
        onClick={() => void data.refresh()}
      >
        <IconRefresh />
        {data.loading ? t.checking : t.refresh}
      </button>
      {data.error && <p className="admin-error">{data.error}</p>}
    </Card>
  );
}

// The report's verdict and the versions it compared.
export function GlobalCard({ report }: { report: Readiness | null }) {
  if (!report) {
    return (
      <Card title={t.globalTitle}>
        <p className="admin-muted">{t.globalEmpty}</p>
      </Card>
    );
  }
  const { launcher, modpack, minecraftRuntime: runtime, vantorBridge: bridge } = report;
  return (
    <Card title={t.globalTitle}>
      <span className={statusPillClass(report.overall)}>{shown(report.overall).toUpperCase()}</span>
      <p className="admin-muted">
        {t.generatedAt}
        {formatDateTime(report.generatedAt)}
      </p>
      <Row label={t.rows.feed}>{shown(launcher?.version)}</Row>
      <Row label={t.rows.expected}>{shown(launcher?.expectedVersion)}</Row>
      <Row label={t.rows.feedVersion}>
        {launcher?.versionOk === false ? (
          <span className="status-pill danger">{t.late}</span>
        ) : (
          <span className="status-pill success">{t.ok}</span>
        )}
      </Row>
      <Row label={t.rows.platforms}>{shown(launcher?.platforms?.length)}</Row>
      <Row label={t.rows.modpack}>{shown(modpack?.version)}</Row>
      <Row label={t.rows.mods}>{shown(modpack?.mods)}</Row>
      <Row label={t.rows.runtime}>{runtime?.reachable === true ? t.reachable : t.stopped}</Row>
      <Row label={t.rows.target}>
        {shown(modpack?.minecraft)}
        {t.separator}
        {modLoaderLabel(modpack)}
      </Row>
      <Row label={t.rows.bridge}>{bridge?.reachable ? t.bridgeOk : t.bridgeClosed}</Row>
    </Card>
  );
}
