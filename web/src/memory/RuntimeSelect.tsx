// The detected Java 21 runtimes as a choice; picking one hands its path on, and the choice shows its
// prompt again.
import type { DetectedJavaRuntime } from '../native';
import { runtimeOption } from './runtimes';

export function RuntimeSelect({
  label,
  runtimes,
  onPick,
}: {
  label: string;
  runtimes: DetectedJavaRuntime[];
  onPick: (path: string) => void;
}) {
  return (
    <select
      className="ou-select"
      aria-label={label}
      value=""
      onChange={(e) => e.target.value && onPick(e.target.value)}
    >
      <option value="">{label}</option>
      {runtimes.map((r) => (
        <option key={r.path} value={r.path}>
          {runtimeOption(r)}
        </option>
      ))}
    </select>
  );
}
