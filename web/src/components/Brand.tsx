import type { CSSProperties } from 'react';
import { brandTexts } from '../i18n/fr';

const LOGO = '/brand/orvex-logo-transparent.png';
const MARK = '/brand/orvex-favicon.png';

interface BrandProps {
  size?: number;
  className?: string;
  style?: CSSProperties;
}

function BrandImage({ src, size, glow, className, style }: BrandProps & { src: string; size: number; glow: boolean }) {
  return (
    <img
      src={src}
      alt={brandTexts.alt}
      width={size}
      height={size}
      draggable={false}
      className={className}
      style={{
        width: size,
        height: size,
        objectFit: 'contain',
        filter: glow ? 'drop-shadow(0 0 12px rgba(212,160,23,0.5))' : undefined,
        ...style,
      }}
    />
  );
}

export function BrandCrest({ size = 60, glow = true, ...rest }: BrandProps & { glow?: boolean }) {
  return <BrandImage src={LOGO} size={size} glow={glow} {...rest} />;
}

export function BrandLogo({ size = 36, ...rest }: BrandProps) {
  return <BrandImage src={LOGO} size={size} glow={false} {...rest} />;
}

export function BrandMark({ size = 36, ...rest }: BrandProps) {
  return <BrandImage src={MARK} size={size} glow={false} {...rest} />;
}
