export type CornerPosition = 'tl' | 'tr' | 'bl' | 'br';

const ROTATION: Record<CornerPosition, number> = { tl: 0, tr: 90, br: 180, bl: 270 };

// Three nested corner strokes, drawn for the top left and turned for the other corners.
export function OrnateCorner({ position }: { position: CornerPosition }) {
  return (
    <svg
      className={`ornate-corner ${position}`}
      width="28"
      height="28"
      viewBox="0 0 28 28"
      fill="none"
      stroke="currentColor"
      strokeWidth="1.2"
      aria-hidden="true"
      focusable="false"
      style={{ transform: `rotate(${ROTATION[position]}deg)` }}
    >
      <path d="M2 26V2h24" />
      <path d="M6 22V6h16" opacity="0.7" />
      <path d="M10 18v-8h8" opacity="0.45" />
    </svg>
  );
}
