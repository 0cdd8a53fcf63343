import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';
import { HashRouter, Navigate, Route, Routes, useLocation } from 'react-router';
import { LoginPage } from '../pages/LoginPage';
import { automation } from '../config/build';
import { LoginGuard, RequireSession } from './guards';
import { PageErrorBoundary } from './PageErrorBoundary';

type PageName =
  | 'HomePage'
  | 'ModpackPage'
  | 'ServerPage'
  | 'ProfilesPage'
  | 'SettingsPage'
  | 'NewsPage'
  | 'UpdatesPage'
  | 'SupportPage'
  | 'AdminPage'
  | 'SetupWizard';

// Every page folder with its own module; each is its own chunk, so the first screen waits for none.
const pageModules = import.meta.glob<{ default: ComponentType }>('../pages/*/index.tsx');

// A page from its folder (`src/pages/<Name>/index.tsx`, default export).
function page(name: PageName): ComponentType {
  const load = pageModules[`../pages/${name}/index.tsx`];
  if (!load) throw new Error(`no module for page ${name}: src/pages/${name}/index.tsx`);
  return lazy(load);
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
// The paint benchmark's anchor: an empty page behind the same frame, in automation builds only.
const BarePage = lazy(() => import('./BarePage'));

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
      {automation && <Route path="/__bare" element={guarded(BarePage)} />}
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

// The pages outside the frame (sign-in, wizard) and the frame itself: a failure there keeps the
// window buttons. A page inside the frame has a boundary of its own, under the title bar.
function GuardedRoutes() {
  const { pathname } = useLocation();
  return (
    <PageErrorBoundary resetKey={pathname}>
      <AppRoutes />
    </PageErrorBoundary>
  );
}

export default function RoutedApp({ chrome }: { chrome: ReactNode }) {
  return (
    <HashRouter>
      {chrome}
      <GuardedRoutes />
    </HashRouter>
  );
}
