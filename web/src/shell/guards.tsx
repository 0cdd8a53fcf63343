import type { ReactNode } from 'react';
import { Navigate, useSearchParams } from 'react-router';
import { useAuthStore } from '../auth/authStore';
import { useSettingsStore } from '../stores/settingsStore';
import { AppShell } from './AppShell';

export function RequireSession({ children }: { children: ReactNode }) {
  const signedOut = useAuthStore((s) => s.state.mode === 'none');
  const setupCompleted = useSettingsStore((s) => s.settings.setupCompleted);
  if (signedOut) return <Navigate to="/login" replace />;
  if (!setupCompleted) return <Navigate to="/wizard" replace />;
  return <AppShell>{children}</AppShell>;
}

export function LoginGuard({ children }: { children: ReactNode }) {
  const signedIn = useAuthStore((s) => s.state.mode !== 'none');
  const [params] = useSearchParams();
  if (signedIn && params.get('add') !== '1') return <Navigate to="/home" replace />;
  return <>{children}</>;
}
