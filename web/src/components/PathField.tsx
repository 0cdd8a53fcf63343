import type { ReactNode } from 'react';
import { gameService } from '../native';
import { IconFolder } from './icons';

interface PathFieldProps {
  id: string;
  label: string;
  value: string;
  placeholder: string;
  // The browse button's name.
  chooseLabel: string;
  className: string;
  onChange: (value: string) => void;
  // A folder the player picked; nothing when the dialog was left.
  onPick: (folder: string) => void;
  // Between the label and the field.
  status?: ReactNode;
  // Under the field.
  children?: ReactNode;
}

// A path typed by hand or picked with the host's folder dialog.
export function PathField({
  id,
  label,
  value,
  placeholder,
  chooseLabel,
  className,
  onChange,
  onPick,
  status,
  children,
}: PathFieldProps) {
  const browse = async () => {
    const folder = await gameService.pickDirectory();
    if (folder) onPick(folder);
  };
  return (
    <div className={className}>
      <label htmlFor={id}>{label}</label>
      {status}
      <div className="path-field-row">
        <input
          id={id}
          className="ou-input"
          value={value}
          placeholder={placeholder}
          onChange={(e) => onChange(e.target.value)}
        />
        <button
          type="button"
          className="ou-btn ou-btn-sm"
          aria-label={chooseLabel}
          title={chooseLabel}
          onClick={() => void browse()}
        >
          <IconFolder />
        </button>
      </div>
      {children}
    </div>
  );
}
