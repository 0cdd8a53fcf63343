import { useEffect, useRef, useState, type ReactNode } from 'react';
import { errorText } from '../../lib/errorText';
import { fetchMetrics, fetchReadiness } from '../../api/endpoints';
import { IconRefresh, IconShield } from '../../components/icons';
import { notify } from '../../components/notices';
import { PageHeader } from '../../components/PageHeader';
import { adminTexts as t } from '../../i18n/admin';
import { formatDateTime } from '../../lib/format';
import { openingAdminKey, saveAdminKey } from './adminKey';
import { modLoaderLabel, statusPillClass, statusText, type ReadinessModpack } from './status';
import './admin.css';

interface UrlCheck {
  ok?: boolean;
  contentLength?: number;
  expectedSize?: number;
  error?: string;
}

interface Readiness {
  overall?: string;
  generatedAt?: string;
  launcher?: {
    version?: string;
    expectedVersion?: string;
    versionOk?: boolean;
    platforms?: unknown[];
    urlChecks?: Record<string, UrlCheck>;
  };
  modpack?: ReadinessModpack;
  minecraftRuntime?: { reachable?: boolean; host?: string; port?: number; latencyMs?: number | null; error?: string };
  vantorBridge?: { reachable?: boolean; configured?: boolean; httpStatus?: number; baseUrl?: string; error?: string };
  checks?: Record<string, string>;
  nextActions?: string[];
}

interface Metrics {
  totalRequests?: number;
  totalErrors?: number;
  errorRate?: number;
  avgResponseMs?: number;
  activeAuthFlows?: number;
  startedAt?: string;
  routes?: { path?: string; count?: number; avgMs?: number; errors?: number }[];
  recentErrors?: { path?: string; statusCode?: number; timestamp?: string }[];
}

// A value the reply left out reads as a dash.
function shown(value: unknown): string {
  return value === undefined || value === null || value === '' ? t.none : String(value);
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="admin-row">
      <span className="admin-row-label">{label}</span>
      <span className="admin-row-value">{children}</span>
    </div>
  );
}

function Card({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="card admin-card" aria-label={title}>
      <h2 className="card-title">{title}</h2>
      {children}
    </section>
  );
}

export default function AdminPage() {
  const [key, setKey] = useState('');
  const [deep, setDeep] = useState(true);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [report, setReport] = useState<Readiness | null>(null);
  const [metrics, setMetrics] = useState<Metrics | null>(null);
  const live = useRef(true);
  const deepRef = useRef(deep);
  deepRef.current = deep;

  const refresh = async (given?: string) => {
    const staffKey = (given ?? key).trim();
    if (!staffKey) {
      notify.error(t.keyRequired);
      return;
    }
    setLoading(true);
    setError(null);
    try {
      // Stored before any call, whether or not the backend then accepts it.
      await saveAdminKey(staffKey);
      const [nextReport, nextMetrics] = await Promise.all([
        fetchReadiness(staffKey, deepRef.current),
        fetchMetrics(staffKey),
      ]);
      if (!live.current) return;
      setReport(nextReport as Readiness);
      setMetrics(nextMetrics as Metrics);
    } catch (failure) {
      if (!live.current) return;
      const text = errorText(failure, t.loadFailed);
      setError(text);
      notify.error(text);
    } finally {
      if (live.current) setLoading(false);
    }
  };

  useEffect(() => {
    live.current = true;
    void (async () => {
      let stored: string | undefined;
      try {
        stored = await openingAdminKey();
      } catch {
        return;
      }
      if (!live.current || !stored) return;
      setKey(stored);
      await refresh(stored);
    })();
    return () => {
      live.current = false;
    };
    // Runs once per opening.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const launcher = report?.launcher;
  const modpack = report?.modpack;
  const runtime = report?.minecraftRuntime;
  const bridge = report?.vantorBridge;
  const urlChecks = Object.entries(launcher?.urlChecks ?? {});
  const checks = Object.entries(report?.checks ?? {});
  const nextActions = report?.nextActions ?? [];
  const warnings = modpack?.warnings ?? [];
  const routes = metrics?.routes ?? [];
  const recentErrors = metrics?.recentErrors ?? [];

  return (
    <section className="page" data-page="admin">
      <PageHeader
        eyebrow={t.eyebrow}
        title={t.title}
        subtitle={t.subtitle}
        actions={
          <span className="admin-shield">
            <IconShield size={56} />
          </span>
        }
      />

      <div className="grid-2">
        <Card title={t.accessTitle}>
          <p className="admin-muted">{t.accessText}</p>
          <input
            aria-label={t.keyPlaceholder}
            className="ou-input"
            type="password"
            autoComplete="off"
            placeholder={t.keyPlaceholder}
            value={key}
            onChange={(e) => setKey(e.target.value)}
          />
          <label className="admin-check">
            <input type="checkbox" checked={deep} onChange={(e) => setDeep(e.target.checked)} />
            {t.deep}
          </label>
          <button type="button" className="ou-btn ou-btn-primary" disabled={loading} onClick={() => void refresh()}>
            <IconRefresh />
            {loading ? t.checking : t.refresh}
          </button>
          {error && <p className="admin-error">{error}</p>}
        </Card>

        <Card title={t.globalTitle}>
          {!report ? (
            <p className="admin-muted">{t.globalEmpty}</p>
          ) : (
            <>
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
                {shown(modpack?.minecraft)} · {modLoaderLabel(modpack)}
              </Row>
              <Row label={t.rows.bridge}>{bridge?.reachable ? t.bridgeOk : t.bridgeClosed}</Row>
            </>
          )}
        </Card>
      </div>

      {report && (
        <div className="grid-2">
          <Card title={t.checksTitle}>
            {checks.map(([name, status]) => (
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

          <Card title={t.runtimeTitle}>
            <Row label={t.runtimeRows.minecraft}>
              {shown(runtime?.host)}:{shown(runtime?.port)}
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
        </div>
      )}

      {metrics && (
        <div className="grid-2">
          <Card title={t.apiTitle}>
            <Row label={t.apiRows.requests}>{shown(metrics.totalRequests)}</Row>
            <Row label={t.apiRows.errors}>{shown(metrics.totalErrors)}</Row>
            <Row label={t.apiRows.errorRate}>
              {typeof metrics.errorRate === 'number' ? `${Math.round(metrics.errorRate * 100)}%` : t.none}
            </Row>
            <Row label={t.apiRows.latency}>
              {metrics.avgResponseMs === undefined || metrics.avgResponseMs === null
                ? t.none
                : `${metrics.avgResponseMs}${t.ms}`}
            </Row>
            <Row label={t.apiRows.auth}>{shown(metrics.activeAuthFlows)}</Row>
            <p className="admin-muted">
              {t.apiStarted}
              {formatDateTime(metrics.startedAt)}
            </p>
          </Card>

          <Card title={t.routesTitle}>
            {routes.length === 0 ? (
              <p className="admin-muted">{t.routesEmpty}</p>
            ) : (
              routes.slice(0, 5).map((route, i) => (
                <Row key={i} label={shown(route.path)}>
                  {shown(route.count)} · {shown(route.avgMs)} ms · {shown(route.errors)}
                  {t.routeErr}
                </Row>
              ))
            )}
            {recentErrors.length > 0 && (
              <>
                <h3 className="admin-subheading">{t.recentErrors}</h3>
                {recentErrors.slice(-5).map((entry, i) => (
                  <Row key={i} label={shown(entry.path)}>
                    <span className="status-pill danger">{shown(entry.statusCode)}</span>
                  </Row>
                ))}
              </>
            )}
          </Card>
        </div>
      )}
    </section>
  );
}
