import type { ReactNode } from 'react';

interface StatTileProps {
  label: ReactNode;
  value: ReactNode;
  // A small line under the value.
  hint?: ReactNode;
  icon?: ReactNode;
  tone?: 'default' | 'gold' | 'forest' | 'crimson';
}

// One figure with its label, as the pages show them in a row of tiles.
export function StatTile({ label, value, hint, icon, tone = 'default' }: StatTileProps) {
  return (
    <div className="stat-tile" data-tone={tone}>
      <div className="stat-tile-label">
        {icon}
        <span>{label}</span>
      </div>
      <div className="stat-tile-value">{value}</div>
      {hint !== undefined && <div className="stat-tile-hint">{hint}</div>}
    </div>
  );
}
