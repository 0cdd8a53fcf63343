import type { ComponentType } from 'react';
import {
  IconAnvil,
  IconBanner,
  IconHelmet,
  IconHouse,
  IconNewspaper,
  IconShelves,
  IconShield,
  IconSun,
} from '../components/icons';
import { navTexts, pageTitleTexts } from '../i18n/fr';

export interface NavItem {
  path: string;
  label: string;
  icon: ComponentType<{ size?: number }>;
  section: string;
}

export const ADMIN_NAV_KEY = 'ou-admin-nav';

const BASE_ITEMS: NavItem[] = [
  { path: '/home', label: navTexts.home, icon: IconHouse, section: navTexts.sections.royaume },
  { path: '/modpack', label: navTexts.modpack, icon: IconShelves, section: navTexts.sections.royaume },
  { path: '/server', label: navTexts.server, icon: IconBanner, section: navTexts.sections.royaume },
  { path: '/news', label: navTexts.news, icon: IconNewspaper, section: navTexts.sections.royaume },
  { path: '/profiles', label: navTexts.profiles, icon: IconHelmet, section: navTexts.sections.java },
  { path: '/updates', label: navTexts.updates, icon: IconAnvil, section: navTexts.sections.java },
  { path: '/settings', label: navTexts.settings, icon: IconSun, section: navTexts.sections.java },
];
const ADMIN_ITEM: NavItem = {
  path: '/admin',
  label: navTexts.admin,
  icon: IconShield,
  section: navTexts.sections.staff,
};

function adminNavEnabled(): boolean {
  try {
    return window.localStorage.getItem(ADMIN_NAV_KEY) === '1';
  } catch {
    return false;
  }
}

// Read once, when the page loads.
export const NAV_ITEMS: readonly NavItem[] = adminNavEnabled() ? [...BASE_ITEMS, ADMIN_ITEM] : BASE_ITEMS;

export const NAV_SECTIONS: readonly string[] = [
  navTexts.sections.royaume,
  navTexts.sections.java,
  navTexts.sections.staff,
];

export const PAGE_TITLES = pageTitleTexts;

export function pageTitleFor(path: string): string {
  const current = path || '/home';
  return PAGE_TITLES.find(([key]) => current.startsWith(key))?.[1] ?? 'Accueil';
}
