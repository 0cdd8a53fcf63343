// What keeps the home page's launch button from starting a launch it must not start: a launch
// already running, a critical launcher update, an account that is not signed in. The page is
// rendered whole, through its default export.
import { cleanup, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { NoticeArea } from '../../components/notices';
import { steve } from '../../launch/testing/launchFixture';
import type { AuthState, UpdateCheckResult } from '../../native';
import type { Handler } from '../../native/testing/fakeHost';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { freshStores } from '../../testing/resetStores';
import HomePage from './index';
import { setUpHomeWorld } from './testing';

const noUpdate: UpdateCheckResult = { available: false, size: 0, critical: false };
const criticalUpdate: UpdateCheckResult = { available: true, version: '2.1.0', size: 1, critical: true };
// A state the page does not count as signed in: only Microsoft and custom accounts are.
const offline = {
  mode: 'offline',
  username: '',
  offlineUsername: 'Steve',
  uuid: '',
  accessToken: '',
  userType: '',
} as unknown as AuthState;

const texts = {
  critical: "Mise à jour obligatoire pour continuer à jouer — installez-la d'abord.",
  noAccount: 'Connectez-vous d’abord avec Microsoft.',
};

let host: ReturnType<typeof installFakeHost> | undefined;
beforeEach(() => {
  freshStores();
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
  vi.unstubAllGlobals();
});

function openHome(auth: AuthState, update: UpdateCheckResult, handlers: Record<string, Handler> = {}) {
  host = setUpHomeWorld({
    auth,
    update,
    releaseVersion: '2.1.0',
    handlers: { set_discord_presence_launching: () => undefined, clear_discord_presence: () => undefined, ...handlers },
  });
  render(
    <MemoryRouter>
      <NoticeArea />
      <HomePage />
    </MemoryRouter>,
  );
}

const launchButton = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Lancer le Jeu' });
const calls = (cmd: string) => host!.calls.filter((c) => c.cmd === cmd).length;

describe('the home page’s launch button', () => {
  it('is off while a launch runs: a second press starts nothing; "Annuler" gives it back', async () => {
    openHome(steve, noUpdate, { launch_minecraft: () => new Promise(() => undefined) });
    const user = userEvent.setup();
    await waitFor(() => expect(launchButton().disabled).toBe(false));
    await user.click(launchButton());
    const modal = await screen.findByRole('dialog', { name: 'Lancement de Minecraft' });
    await waitFor(() => expect(calls('launch_minecraft')).toBe(1));

    expect(launchButton().disabled).toBe(true);
    await user.click(launchButton());
    // A second run would have asked for its Discord activity, its first host call, by the time
    // the next press is handled.
    await user.click(within(modal).getByRole('button', { name: 'Annuler' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Lancement de Minecraft' })).toBeNull());
    expect(calls('set_discord_presence_launching')).toBe(1);
    expect(calls('launch_minecraft')).toBe(1);
    expect(launchButton().disabled).toBe(false);
  });

  // The page has its manifest and has heard the host's update check before the button is read.
  it.each([
    ['a critical update, for an account not signed in', criticalUpdate, texts.critical],
    ['an account not signed in, with no update', noUpdate, texts.noAccount],
  ])('with %s: off, and its tooltip says why', async (_case, update, tooltip) => {
    openHome(offline, update);
    await screen.findByText(/^Orvex Pack · Java 21 · /);
    await waitFor(() => expect(calls('check_for_update')).toBeGreaterThan(0));
    if (update.critical) await screen.findByText('Mise à jour de sécurité critique — installe-la maintenant.');
    expect(launchButton().disabled).toBe(true);
    expect(launchButton().title).toBe(tooltip);
    expect(document.getElementById(launchButton().getAttribute('aria-describedby')!)!.textContent).toBe(tooltip);
  });
});
