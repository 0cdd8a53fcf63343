// The staff console's entry in the side navigation: only a stored "1" opens it, read once when the
// page loads; each case loads the navigation and the frame anew under its stored value.
import { cleanup, render, screen, within } from '@testing-library/react';
import { MemoryRouter } from 'react-router';
import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(() => {
  cleanup();
  localStorage.clear();
  vi.resetModules();
});

describe('the staff entry', () => {
  it.each([
    ['0', false],
    ['true', false],
    ['', false],
    ['1', true],
  ])('ou-admin-nav = "%s": /admin listed %s', async (stored, shown) => {
    localStorage.setItem('ou-admin-nav', stored);
    vi.resetModules();
    const { NAV_ITEMS } = await import('./navigation');
    const { AppShell } = await import('./AppShell');
    expect(NAV_ITEMS.some((item) => item.path === '/admin')).toBe(shown);

    render(
      <MemoryRouter initialEntries={['/home']}>
        <AppShell>
          <p>page</p>
        </AppShell>
      </MemoryRouter>,
    );
    const links = within(screen.getByRole('navigation')).getAllByRole('link');
    expect(links.some((link) => link.getAttribute('href') === '/admin')).toBe(shown);
    expect(screen.queryByText('Staff') !== null).toBe(shown);
  });
});
