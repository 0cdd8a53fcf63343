import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';
import { HashRouter, Navigate, Route, Routes } from 'react-router';
import { LoginPage } from '../pages/LoginPage';
import { LoginGuard, RequireSession } from './guards';

type Pages = typeof import('../pages/placeholders');

// Each page is its own chunk: the first screen does not wait for the others.
function page(name: keyof Pages): ComponentType {
  return lazy(() => import('../pages/placeholders').then((m) => ({ default: m[name] })));
}

const HomePage = page('HomePage');
const ModpackPage = page('ModpackPage');
const ServerPage = page('ServerPage');
const ProfilesPage = page('ProfilesPage');
const SettingsPage = page('SettingsPage');
const NewsPage = page('NewsPage');
const UpdatesPage = page('UpdatesPage');
const SupportPage = page('SupportPage');
const AdminPage = page('AdminPage');
const SetupWizard = page('SetupWizard');

const guarded = (Page: ComponentType): ReactNode => (
  <RequireSession>
    <Suspense fallback={null}>
      <Page />
    </Suspense>
  </RequireSession>
);

export function AppRoutes() {
  return (
    <Routes>
      <Route
        path="/login"
        element={
          <LoginGuard>
            <LoginPage />
          </LoginGuard>
        }
      />
      <Route path="/home" element={guarded(HomePage)} />
      <Route path="/modpack" element={guarded(ModpackPage)} />
      <Route path="/server" element={guarded(ServerPage)} />
      <Route path="/profiles" element={guarded(ProfilesPage)} />
      <Route path="/settings" element={guarded(SettingsPage)} />
      <Route path="/news" element={guarded(NewsPage)} />
      <Route path="/updates" element={guarded(UpdatesPage)} />
      <Route path="/support" element={guarded(SupportPage)} />
      <Route path="/admin" element={guarded(AdminPage)} />
      <Route path="/launch" element={<Navigate to="/home" replace />} />
      <Route
        path="/wizard"
        element={
          <Suspense fallback={null}>
            <SetupWizard />
          </Suspense>
        }
      />
      <Route path="*" element={<Navigate to="/home" replace />} />
    </Routes>
  );
}

export default function RoutedApp({ chrome }: { chrome: ReactNode }) {
  return (
    <HashRouter>
      {chrome}
      <AppRoutes />
    </HashRouter>
  );
}
