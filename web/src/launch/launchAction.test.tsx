import { cleanup, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { stubFetch } from '../api/testing/fetchStub';
import { useAuthStore } from '../auth/authStore';
import { NoticeArea } from '../components/notices';
import { installFakeHost } from '../native/testing/installFakeHost';
import { actAsync } from '../testing/actAsync';
import { freshStores } from '../testing/resetStores';
import { hostHandlers, manifestFixture, manifestReply, steve } from './testing/launchFixture';
import { LaunchModals, useLaunchAction } from './useLaunchAction';

function Launcher({ critical = false }: { critical?: boolean }) {
  const action = useLaunchAction(critical);
  return (
    <>
      <NoticeArea />
      <button type="button" onClick={() => void action.launch()} disabled={action.launching}>
        Lancer le Jeu
      </button>
      <LaunchModals action={action} />
    </>
  );
}

let host: ReturnType<typeof installFakeHost> | undefined;
beforeEach(() => {
  freshStores();
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  const reply = manifestReply(manifestFixture());
  stubFetch((r) => (r.url.includes('/api/manifest') ? new Response(reply.body, { status: 200 }) : 'refuse'));
  useAuthStore.setState({ initialized: true, state: { ...steve }, accounts: [] });
});
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
  vi.unstubAllGlobals();
});

const presence = () => host!.calls.map((c) => c.cmd).filter((c) => c.includes('discord'));
const launches = () => host!.calls.filter((c) => c.cmd === 'launch_minecraft').length;

describe('the launch action', () => {
  it('with a critical update pending only says so', async () => {
    host = installFakeHost({ handlers: hostHandlers() });
    render(<Launcher critical />);
    await userEvent.click(screen.getByRole('button', { name: 'Lancer le Jeu' }));
    await screen.findByText('Mise à jour obligatoire pour continuer à jouer. Installe-la d’abord.');
    expect(host.calls.filter((c) => !c.cmd.startsWith('plugin:'))).toEqual([]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows the error modal on failure, clears the activity, and runs again on "Réessayer"', async () => {
    host = installFakeHost({
      handlers: hostHandlers({
        set_discord_presence_launching: () => undefined,
        clear_discord_presence: () => undefined,
        launch_minecraft: () => {
          throw new Error('Java a quitté avec le code 1');
        },
      }),
    });
    const user = userEvent.setup();
    render(<Launcher />);
    await user.click(screen.getByRole('button', { name: 'Lancer le Jeu' }));
    const dialog = await screen.findByRole('dialog', { name: 'Lancement de Minecraft échoué' });
    expect(within(dialog).getByText('Java n’a pas pu démarrer : Java a quitté avec le code 1')).toBeTruthy();
    expect(
      within(dialog).getByText('Vérifiez votre installation Java dans Paramètres. Essayez de réparer le modpack.')
        .tagName,
    ).toBe('PRE');
    expect(screen.queryByRole('dialog', { name: 'Lancement de Minecraft' })).toBeNull();
    expect(presence()).toEqual(['set_discord_presence_launching', 'clear_discord_presence']);
    expect(launches()).toBe(1);

    await user.click(within(dialog).getByRole('button', { name: 'Réessayer' }));
    await actAsync();
    await screen.findByRole('dialog', { name: 'Lancement de Minecraft échoué' });
    expect(launches()).toBe(2);
    expect(presence()).toHaveLength(4);

    // Closing clears the shown error.
    const again = screen.getByRole('dialog', { name: 'Lancement de Minecraft échoué' });
    await user.click(within(again).getAllByRole('button', { name: 'Fermer' }).at(-1)!);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('"Annuler" hides the launch modal and the outcome still arrives', async () => {
    let started!: (value: unknown) => void;
    host = installFakeHost({
      handlers: hostHandlers({
        launch_minecraft: () => new Promise((resolve) => (started = resolve)),
      }),
    });
    const user = userEvent.setup();
    render(<Launcher />);
    await user.click(screen.getByRole('button', { name: 'Lancer le Jeu' }));
    const modal = await screen.findByRole('dialog', { name: 'Lancement de Minecraft' });
    await within(modal).findByText('Autorisation launcher…');
    expect(within(modal).getByRole('progressbar').getAttribute('aria-valuenow')).toBe('88');
    // Blocking: no close button, Escape does nothing.
    expect(within(modal).queryByRole('button', { name: 'Fermer' })).toBeNull();
    await user.keyboard('{Escape}');
    expect(screen.getByRole('dialog', { name: 'Lancement de Minecraft' })).toBeTruthy();

    await user.click(within(modal).getByRole('button', { name: 'Annuler' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'Lancer le Jeu' }).disabled).toBe(false);
    await actAsync(() => started({ pid: 1, logPath: 'l' }));
    await screen.findByText('Minecraft est lancé.');
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
