import { cleanup, render, waitFor } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../auth/authStore';
import { useSettingsStore } from '../stores/settingsStore';
import { freshStores } from '../testing/resetStores';
import { emptyAuthState } from '../native';
import { AppRoutes } from './RoutedApp';

// The empty route exists only in automation builds; each case loads the routes under its own flag.
const flag = vi.hoisted(() => ({ automation: false }));
vi.mock('../config/build', async (original) => ({
  ...(await original<typeof import('../config/build')>()),
  get automation() {
    return flag.automation;
  },
}));

beforeEach(() => {
  freshStores();
  useAuthStore.setState({
    initialized: true,
    state: { ...emptyAuthState, mode: 'microsoft', username: 'Steve', uuid: 'u' },
    accounts: [],
  });
  useSettingsStore.setState((s) => ({ initialized: true, settings: { ...s.settings, setupCompleted: true } }));
});
afterEach(cleanup);

async function pageAt(path: string): Promise<string | null> {
  render(
    <MemoryRouter initialEntries={[path]}>
      <AppRoutes />
    </MemoryRouter>,
  );
  const root = await waitFor(() => {
    const found = document.querySelector('[data-page]');
    if (!found) throw new Error(`no page root at ${path}`);
    return found;
  });
  return root.getAttribute('data-page');
}

describe('route lookup', () => {
  it.each([
    [true, '/__bare', '__bare'],
    [false, '/__bare', 'home'],
    [true, '/server', 'server'],
  ])('automation %s: %s shows the page %s', async (automation, path, shown) => {
    flag.automation = automation;
    expect(await pageAt(path)).toBe(shown);
  });
});
