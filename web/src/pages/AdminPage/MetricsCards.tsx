import { adminTexts as t } from '../../i18n/admin';
import { formatDateTime } from '../../lib/format';
import { Card, Row, shown } from './AdminCard';
import type { Metrics } from './readiness';

const ROUTES_SHOWN = 5;

// The backend's request figures, its busiest routes and its latest errors.
export function MetricsCards({ metrics }: { metrics: Metrics }) {
  const routes = metrics.routes ?? [];
  const recentErrors = metrics.recentErrors ?? [];
  return (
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
          routes.slice(0, ROUTES_SHOWN).map((route, i) => (
            <Row key={i} label={shown(route.path)}>
              {shown(route.count)}
              {t.separator}
              {shown(route.avgMs)}
              {t.ms}
              {t.separator}
              {shown(route.errors)}
              {t.routeErr}
            </Row>
          ))
        )}
        {recentErrors.length > 0 && (
          <>
            <h3 className="admin-subheading">{t.recentErrors}</h3>
            {recentErrors.slice(-ROUTES_SHOWN).map((entry, i) => (
              <Row key={i} label={shown(entry.path)}>
                <span className="status-pill danger">{shown(entry.statusCode)}</span>
              </Row>
            ))}
          </>
        )}
      </Card>
    </div>
  );
}
