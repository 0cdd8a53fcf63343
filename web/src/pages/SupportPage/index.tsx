import { PageHeader } from '../../components/PageHeader';
import { supportTexts as t } from '../../i18n/support';
import { useModpackStore } from '../../stores/modpackStore';
import { ConnectivityCard } from './ConnectivityCard';
import { ReportCard } from './ReportCard';
import { SupportFaq } from './SupportFaq';
import { useProbes } from './useProbes';
import { useSupportActions } from './useSupportActions';
import './support.css';

export { formatReportSize } from './probes';

export default function SupportPage() {
  const probes = useProbes();
  const actions = useSupportActions();
  const lastError = useModpackStore((s) => s.error);

  return (
    <section className="page" data-page="support">
      <PageHeader title={t.title} subtitle={t.subtitle} />
      <ConnectivityCard probes={probes} />
      {lastError && (
        <section className="card support-card support-last-error" aria-labelledby="support-last-error">
          <h2 id="support-last-error">{t.lastErrorTitle}</h2>
          <p>{lastError}</p>
          <p className="support-muted">{t.lastErrorNote}</p>
        </section>
      )}
      <ReportCard actions={actions} lastError={lastError} />
      <SupportFaq />
      <p className="support-footer">{t.footer}</p>
    </section>
  );
}
