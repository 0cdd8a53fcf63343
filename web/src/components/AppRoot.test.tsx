import { render, screen, cleanup } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppRoot } from './AppRoot';
import { installFakeBridge } from '../native/testing/fakeBridge';

afterEach(() => {
  cleanup();
  delete window.__ORVEX_IPC__;
});

describe('AppRoot', () => {
  it('shows window main once rendered inside the host', async () => {
    const bridge = installFakeBridge({ 'plugin:window|show': () => null });
    render(<AppRoot />);
    expect(screen.getByRole('img', { name: 'Orvex Ulmar' })).toBeTruthy();
    await vi.waitFor(() => expect(bridge.calls).toEqual([{ cmd: 'plugin:window|show', args: { label: 'main' } }]));
  });

  it('renders in a plain browser without reaching for the host', async () => {
    const error = vi.spyOn(console, 'error');
    render(<AppRoot />);
    expect(screen.getByRole('heading').textContent).toBe('Orvex Ulmar');
    await new Promise((r) => setTimeout(r, 0));
    expect(error).not.toHaveBeenCalled();
  });
});
