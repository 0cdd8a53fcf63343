import type { ReactNode } from 'react';
import { NavLink, useLocation } from 'react-router';
import { BrandMark } from '../components/Brand';
import { brandTexts, shellTexts } from '../i18n/fr';
import { useModpackStore } from '../stores/modpackStore';
import { AccountMenu } from './AccountMenu';
import { CriticalUpdateModal } from './CriticalUpdateModal';
import { useLauncherUpdate, type LauncherUpdateState } from './launcherUpdate';
import { useModpackUpdateWatcher } from './modpackWatcher';
import { NAV_ITEMS, NAV_SECTIONS, pageTitleFor } from './navigation';
import { PageErrorBoundary } from './PageErrorBoundary';
import { UpdateBanner } from './UpdateBanner';

export function TitleBar() {
  const { pathname } = useLocation();
  return (
    <div className="titlebar" data-drag-region="">
      {/* One line of text: as a flex item of its own, the prefix would lose its closing space. */}
      <span data-drag-region="">
        {shellTexts.titlePrefix}
        <span className="current" data-drag-region="">
          {pageTitleFor(pathname)}
        </span>
      </span>
    </div>
  );
}

function useBadges(update: LauncherUpdateState): Record<string, string | undefined> {
  const watch = useModpackUpdateWatcher();
  const damaged = useModpackStore(
    (s) => (s.verification?.missing?.length ?? 0) + (s.verification?.corrupted?.length ?? 0) > 0,
  );
  const failed = useModpackStore((s) => s.status === 'failed');
  return {
    '/updates': update.available ? '1' : undefined,
    '/modpack': watch.updateAvailable || damaged || failed ? '!' : undefined,
  };
}

export function AppShell({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  const update = useLauncherUpdate();
  const badges = useBadges(update);
  return (
    <div className="app-shell">
      <aside className="sidebar">
        <div className="brand" data-drag-region="">
          <BrandMark size={36} />
          <span className="brand-name">{brandTexts.name}</span>
        </div>
        <nav className="nav" aria-label={shellTexts.navigation}>
          {NAV_SECTIONS.map((section) => {
            const items = NAV_ITEMS.filter((item) => item.section === section);
            if (items.length === 0) return null;
            return (
              <div key={section} className="nav-section">
                <div className="nav-section-label">{section}</div>
                {items.map(({ path, label, icon: Icon }) => (
                  <NavLink
                    key={path}
                    to={path}
                    className={({ isActive }) => (isActive ? 'nav-item active' : 'nav-item')}
                  >
                    <Icon size={16} />
                    <span>{label}</span>
                    {badges[path] && <span className="badge">{badges[path]}</span>}
                  </NavLink>
                ))}
              </div>
            );
          })}
        </nav>
        <div className="sidebar-footer">
          <AccountMenu />
        </div>
      </aside>
      <div className="main">
        <UpdateBanner />
        <TitleBar />
        <div className="scroll texture-stone">
          <PageErrorBoundary resetKey={pathname}>{children}</PageErrorBoundary>
        </div>
      </div>
      <CriticalUpdateModal update={update} />
    </div>
  );
}
