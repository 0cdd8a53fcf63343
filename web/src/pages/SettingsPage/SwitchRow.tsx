import { useId } from 'react';

export interface SwitchRowProps {
  label: string;
  description: string;
  checked: boolean;
  onToggle: (next: boolean) => void;
}

// A labelled switch: click, Enter or Space toggles it.
export function SwitchRow({ label, description, checked, onToggle }: SwitchRowProps) {
  const id = useId();
  return (
    <div className="switch-row">
      <div className="switch-text">
        <span id={`${id}-label`} className="switch-label">
          {label}
        </span>
        <span id={`${id}-desc`} className="switch-desc">
          {description}
        </span>
      </div>
      <span
        role="switch"
        tabIndex={0}
        aria-checked={checked}
        aria-labelledby={`${id}-label`}
        aria-describedby={`${id}-desc`}
        className={`switch${checked ? ' on' : ''}`}
        onClick={() => onToggle(!checked)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' || e.key === ' ') {
            e.preventDefault();
            onToggle(!checked);
          }
        }}
      >
        <span className="switch-knob" />
      </span>
    </div>
  );
}
