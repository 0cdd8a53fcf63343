import type { ReactNode } from 'react';
import { adminTexts as t } from '../../i18n/admin';

// A value the reply left out reads as a dash.
export function shown(value: string | number | null | undefined): string {
  return value === undefined || value === null || value === '' ? t.none : String(value);
}

export function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="admin-row">
      <span className="admin-row-label">{label}</span>
      <span className="admin-row-value">{children}</span>
    </div>
  );
}

export function Card({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="card admin-card" aria-label={title}>
      <h2 className="card-title">{title}</h2>
      {children}
    </section>
  );
}
