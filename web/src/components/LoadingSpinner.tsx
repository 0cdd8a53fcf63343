import { useEffect } from 'react';
import { commonTexts } from '../i18n/fr';

const KEYFRAMES_ID = 'ou-loading-spinner-keyframes';

// The first spinner shown adds the keyframes; the one that added them takes them away with it.
function useSpinnerKeyframes(): void {
  useEffect(() => {
    if (document.getElementById(KEYFRAMES_ID)) return;
    const style = document.createElement('style');
    style.id = KEYFRAMES_ID;
    style.textContent = '@keyframes ou-spin { to { transform: rotate(360deg); } }';
    document.head.appendChild(style);
    return () => style.remove();
  }, []);
}

export function LoadingSpinner({ size = 18 }: { size?: number }) {
  useSpinnerKeyframes();
  return (
    <span
      role="status"
      aria-label={commonTexts.loading}
      style={{
        display: 'inline-block',
        width: size,
        height: size,
        borderRadius: '50%',
        border: '2px solid rgba(212,160,23,0.25)',
        borderTopColor: '#d4a017',
        animation: 'ou-spin 0.9s linear infinite',
        flex: 'none',
      }}
    />
  );
}
