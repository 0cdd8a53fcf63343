import { useState, type ReactNode } from 'react';
import { notify } from '../components/notices';
import { memoryTexts as t } from '../i18n/settings';
import { memoryWrites, parseMemoryText, ramAdvice, type MemoryWrite, type RamRecommendation } from './memory';
import './memory.css';

type Write = (write: MemoryWrite) => void;

export interface MemoryEditorProps {
  // The maximum and minimum in effect, in MB.
  maxMb: number;
  minMb: number;
  recommendation: RamRecommendation;
  systemReady: boolean;
  heading: string;
  presetNotice: (g: number, write: MemoryWrite) => string;
  // The -Xms/-Xmx line, the system line and what follows them; each page words them its own way.
  flagsLine: ReactNode;
  systemLine: ReactNode;
  extra?: ReactNode;
  minimumLabel: (gb: number) => string;
  onWrite: Write;
}

// The main slider and the text field over the maximum; a value typed is taken on Enter or on leaving
// the field.
function MaximumControls({ maxGb, maxAllowedGb, onWrite }: { maxGb: number; maxAllowedGb: number; onWrite: Write }) {
  const [text, setText] = useState(String(maxGb));
  // A new maximum from outside shows in the text field from the render that brings it.
  const [textFor, setTextFor] = useState(maxGb);
  if (textFor !== maxGb) {
    setTextFor(maxGb);
    setText(String(maxGb));
  }

  const takeText = () => {
    const value = parseMemoryText(text);
    if (value === null) {
      notify.error(t.invalid);
      setText(String(maxGb));
      return;
    }
    onWrite(memoryWrites.typed(value));
    notify.success(t.typed(value));
  };

  return (
    <div className="memory-main">
      <input
        type="range"
        className="ou-slider"
        min={2}
        max={maxAllowedGb}
        step={1}
        value={Math.min(Math.max(maxGb, 2), maxAllowedGb)}
        aria-label={t.sliderLabel}
        aria-valuetext={t.valueText(maxGb)}
        onChange={(e) => onWrite(memoryWrites.slider(Number(e.target.value)))}
      />
      <input
        type="text"
        inputMode="decimal"
        className="ou-input memory-field"
        aria-label={t.fieldLabel}
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={takeText}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            takeText();
          }
        }}
      />
    </div>
  );
}

// The four memory controls both editing pages offer: presets, the main slider, the text field and
// the minimum slider, with the advice for the chosen maximum.
export function MemoryEditor(props: MemoryEditorProps) {
  const { maxMb, minMb, recommendation, onWrite } = props;
  const maxGb = Math.round(maxMb / 1024);
  const minGb = Math.round(minMb / 1024);
  const maxAllowedGb = recommendation.maxAllowedMb / 1024;
  const advice = ramAdvice(maxGb, recommendation);

  return (
    <div className="memory-editor">
      <p className="memory-heading">
        {props.heading}
        {maxGb}
        {t.gb}
        {props.systemReady && t.recommendation(recommendation.recommendedMb / 1024, maxAllowedGb)}
      </p>
      <div className="memory-presets">
        {recommendation.presetsGb.map((g) => (
          <button
            key={g}
            type="button"
            className={`ou-btn ou-btn-sm${g === maxGb ? ' active' : ''}`}
            aria-pressed={g === maxGb}
            onClick={() => {
              const write = memoryWrites.preset(g);
              onWrite(write);
              notify.success(props.presetNotice(g, write));
            }}
          >
            {t.presetLabel(g)}
          </button>
        ))}
      </div>
      <MaximumControls maxGb={maxGb} maxAllowedGb={maxAllowedGb} onWrite={onWrite} />
      <p className="memory-flags">{props.flagsLine}</p>
      <p className="memory-system">{props.systemLine}</p>
      {props.extra}
      <label className="memory-minimum">
        <span>{props.minimumLabel(minGb)}</span>
        <input
          type="range"
          className="ou-slider"
          min={1}
          max={Math.max(2, maxGb - 1)}
          step={1}
          value={minGb}
          aria-valuetext={t.valueText(minGb)}
          onChange={(e) => onWrite(memoryWrites.minimum(Number(e.target.value), maxMb))}
        />
      </label>
      {advice && (
        <p className={`memory-advice ${advice.level}`} role="note">
          {t.prefix[advice.level]}
          {advice.message}
        </p>
      )}
    </div>
  );
}
