import type { ReactNode } from 'react';

// Line icons on a 24-unit grid, stroked in the current colour. Decorative: the control around an icon
// carries its name.
interface IconProps {
  size?: number;
  className?: string;
}

function icon(paths: ReactNode, options: { strokeWidth?: number; filled?: boolean } = {}) {
  return function Icon({ size = 18, className }: IconProps) {
    return (
      <svg
        width={size}
        height={size}
        viewBox="0 0 24 24"
        fill={options.filled ? 'currentColor' : 'none'}
        stroke="currentColor"
        strokeWidth={options.strokeWidth ?? 1.5}
        strokeLinecap="round"
        strokeLinejoin="round"
        aria-hidden="true"
        focusable="false"
        className={className}
      >
        {paths}
      </svg>
    );
  };
}

export const IconHouse = icon(
  <>
    <path d="M3 11 12 4l9 7" />
    <path d="M5 10v10h14V10" />
    <path d="M10 20v-6h4v6" />
  </>,
);
export const IconShelves = icon(
  <>
    <path d="M4 3v18M20 3v18M4 9h16M4 15h16" />
    <path d="M7 9V5M10 9V6M13 15v-4M16 15v-3" />
  </>,
);
export const IconBanner = icon(
  <>
    <path d="M5 21V3" />
    <path d="M5 4h13l-3 4 3 4H5" />
  </>,
);
export const IconHelmet = icon(
  <>
    <path d="M4 14a8 8 0 0 1 16 0v4H4z" />
    <path d="M12 6v12M8 14h8" />
  </>,
);
export const IconAnvil = icon(
  <>
    <path d="M3 7h13a5 5 0 0 1-5 5H8l-2-2H3z" />
    <path d="M9 12v3M14 12v3M7 19h10l-2-4H9z" />
  </>,
);
export const IconSun = icon(
  <>
    <circle cx="12" cy="12" r="4" />
    <path d="M12 2v2M12 20v2M2 12h2M20 12h2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4" />
  </>,
);
export const IconShield = icon(<path d="M12 3 4 6v6c0 5 3.5 8 8 9 4.5-1 8-4 8-9V6z" />);
export const IconDownload = icon(
  <>
    <path d="M12 3v12M7 10l5 5 5-5" />
    <path d="M4 19h16" />
  </>,
);
export const IconSearch = icon(
  <>
    <circle cx="11" cy="11" r="6" />
    <path d="m20 20-4.5-4.5" />
  </>,
);
export const IconClose = icon(<path d="M6 6l12 12M18 6 6 18" />);
export const IconCheck = icon(<path d="m5 12 5 5 9-10" />);
export const IconCopy = icon(
  <>
    <rect x="9" y="9" width="11" height="11" rx="1" />
    <path d="M15 9V4H4v11h5" />
  </>,
);
export const IconSignal = icon(<path d="M4 20v-3M9 20v-7M14 20V9M19 20V4" />);
export const IconPlay = icon(<path d="M7 4v16l13-8z" />, { filled: true });
export const IconRefresh = icon(
  <>
    <path d="M20 11a8 8 0 0 0-14-5L4 8" />
    <path d="M4 3v5h5" />
    <path d="M4 13a8 8 0 0 0 14 5l2-2" />
    <path d="M20 21v-5h-5" />
  </>,
);
export const IconPlus = icon(<path d="M12 5v14M5 12h14" />);
export const IconFolder = icon(<path d="M3 6h6l2 2h10v11H3z" />);
export const IconWarning = icon(
  <>
    <path d="M12 3 2 20h20z" />
    <path d="M12 10v4M12 17v.5" />
  </>,
);
export const IconMinimize = icon(<path d="M5 12h14" />, { strokeWidth: 1.2 });
export const IconMaximize = icon(<rect x="5" y="5" width="14" height="14" />, { strokeWidth: 1.2 });
export const IconNewspaper = icon(
  <>
    <path d="M4 5h13v14H6a2 2 0 0 1-2-2z" />
    <path d="M17 9h3v8a2 2 0 0 1-2 2" />
    <path d="M7 9h7M7 13h7M7 16h4" />
  </>,
);
