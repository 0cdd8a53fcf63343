import { SwitchRow } from './SwitchRow';

export interface SwitchSetting {
  label: string;
  description: string;
  checked: boolean;
  onToggle(next: boolean): void;
}

// A card of switches under its heading.
export function SwitchCard({ id, title, rows }: { id: string; title: string; rows: SwitchSetting[] }) {
  return (
    <section className="card settings-section" aria-labelledby={id}>
      <h2 id={id}>{title}</h2>
      {rows.map((row) => (
        <SwitchRow key={row.label} {...row} />
      ))}
    </section>
  );
}
