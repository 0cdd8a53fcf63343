import { IconShield } from '../../components/icons';
import { PageHeader } from '../../components/PageHeader';
import { adminTexts as t } from '../../i18n/admin';
import { AccessCard, GlobalCard } from './AccessCards';
import { MetricsCards } from './MetricsCards';
import { ReadinessCards } from './ReadinessCards';
import { useAdminData } from './useAdminData';
import './admin.css';

export default function AdminPage() {
  const data = useAdminData();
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
        <AccessCard data={data} />
        <GlobalCard report={data.report} />
      </div>
      {data.report && <ReadinessCards report={data.report} />}
      {data.metrics && <MetricsCards metrics={data.metrics} />}
    </section>
  );
}
