import { cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetSystemInfoForTests } from '../../memory/systemInfo';
import type { LaunchProfile } from '../../native';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { useProfilesStore } from '../../stores/profilesStore';
import { actAsync } from '../../testing/actAsync';
import { freshStores } from '../../testing/resetStores';
import { flush, renderPage } from '../../testing/renderPage';
import ProfilesPage from './index';

const profile = (id: string, name: string, over: Partial<LaunchProfile> = {}): LaunchProfile => ({
  id,
  name,
  gameDir: '',
  minMemoryMb: 4096,
  maxMemoryMb: 6144,
  jvmArgs: [],
  minecraftArgs: [],
  createdAt: '2026-01-01T00:00:00Z',
  ...over,
});

let host: ReturnType<typeof installFakeHost>;
beforeEach(() => {
  freshStores();
  resetSystemInfoForTests();
  host = installFakeHost({
    handlers: {
      system_info: () => ({
        totalMemoryMb: 16384,
        availableMemoryMb: 8000,
        cpuCount: 8,
        cpuName: 'x',
        osName: 'Linux',
        osVersion: '6',
      }),
      detect_java_runtimes: () => ({
        runtimes: [
          {
            path: '/usr/lib/jvm/java-21/bin/java',
            version: '21.0.5',
            major: 21,
            source: 'path',
            exists: true,
            recommended: true,
          },
          {
            path: '/usr/lib/jvm/java-17/bin/java',
            version: '17.0.1',
            major: 17,
            source: 'path',
            exists: true,
            recommended: false,
          },
        ],
        configuredPath: null,
        autoInstallSupported: true,
        message: null,
      }),
    },
  });
});
afterEach(() => {
  cleanup();
  host.remove();
  vi.useRealTimers();
});

const selected = () =>
  useProfilesStore.getState().profiles.find((p) => p.id === useProfilesStore.getState().selectedProfileId)!;
const card = (name: string) => screen.getByRole('article', { name });

async function open() {
  renderPage('/profiles', <ProfilesPage />);
  await flush();
}

describe('ProfilesPage', () => {
  it('header, cards and the only profile that cannot be deleted', async () => {
    await open();
    expect(screen.getByText('1 instance configurée · Java 21.0.5 détecté · 16 GB RAM système.')).toBeTruthy();
    expect(
      within(card('Profil principal')).getByRole<HTMLButtonElement>('button', { name: 'Supprimer' }).disabled,
    ).toBe(true);
    expect(screen.getByText('Mémoire allouée · 6 GB (recommandé 12 GB / max 12 GB)')).toBeTruthy();
    expect(screen.getAllByRole('button', { name: /^\d+ GB$/ }).map((b) => b.textContent)).toEqual([
      '2 GB',
      '4 GB',
      '6 GB',
      '8 GB',
      '12 GB',
    ]);
    expect(screen.getByLabelText('Mémoire maximale').getAttribute('max')).toBe('12');
    // Only the Java 21 runtime is offered.
    expect(
      within(screen.getByLabelText('Choisir un Java détecté…'))
        .getAllByRole('option')
        .map((o) => o.textContent),
    ).toEqual(['Choisir un Java détecté…', '21.0.5 ⭐ Recommandé — /usr/lib/jvm/java-21/bin/java']);
  });

  it('Annuler within 5,000 ms puts the profile back at the end, selected; the notice is gone after', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
    useProfilesStore.setState({
      profiles: [profile('a', 'Alpha'), profile('b', 'Beta'), profile('c', 'Gamma')],
      selectedProfileId: 'a',
    });
    await open();
    fireEvent.click(within(card('Alpha')).getByRole('button', { name: 'Supprimer' }));
    await flush();
    expect(useProfilesStore.getState().profiles.map((p) => p.id)).toEqual(['b', 'c']);
    await flush(4_500);
    fireEvent.click(screen.getByRole('button', { name: 'Annuler' }));
    await flush();
    expect(useProfilesStore.getState().profiles.map((p) => p.id)).toEqual(['b', 'c', 'a']);
    expect(selected().id).toBe('a');
    expect(screen.getByText('Profil Alpha restauré.')).toBeTruthy();

    fireEvent.click(within(card('Beta')).getByRole('button', { name: 'Supprimer' }));
    await flush();
    expect(screen.getByText('Beta').closest('.undo-notice')).toBeTruthy();
    await flush(5_000);
    await flush(1_000);
    expect(screen.queryByRole('button', { name: 'Annuler' })).toBeNull();
    expect(useProfilesStore.getState().profiles.map((p) => p.id)).toEqual(['c', 'a']);
  });

  it('a card is selected by click and by Enter', async () => {
    useProfilesStore.setState({
      profiles: [
        profile('a', 'Alpha'),
        profile('b', 'Beta', {
          javaPath: '/opt/jdk/21/bin/java',
          maxMemoryMb: 8192,
          lastUsedAt: '2026-03-04T12:00:00Z',
        }),
      ],
      selectedProfileId: 'a',
    });
    await open();
    const beta = card('Beta');
    expect(beta.textContent).toContain('21/bin/java');
    expect(beta.textContent).toContain('04/03/2026');
    expect(within(card('Alpha')).getByText('—')).toBeTruthy();
    beta.focus();
    fireEvent.keyDown(beta, { key: 'Enter' });
    await flush();
    expect(selected().id).toBe('b');
    fireEvent.click(card('Alpha'));
    await flush();
    expect(selected().id).toBe('a');
  });

  it('argument lines are saved one a line, trimmed, spaces inside kept, empty ones dropped', async () => {
    await open();
    fireEvent.change(screen.getByLabelText('Arguments JVM (un par ligne)'), {
      target: { value: '  -Dorvex.profile=Mon Profil \n\n -Xss4m \n' },
    });
    await flush();
    expect(selected().jvmArgs).toEqual(['-Dorvex.profile=Mon Profil', '-Xss4m']);
    expect(screen.getByLabelText<HTMLTextAreaElement>('Arguments JVM (un par ligne)').value).toBe(
      '-Dorvex.profile=Mon Profil\n-Xss4m',
    );
    expect(useProfilesStore.getState().profiles).toHaveLength(1);
  });

  it.each([
    ['preset 2', (s: typeof screen) => fireEvent.click(s.getByRole('button', { name: '2 GB' })), 2048, 2048],
    [
      'slider 2',
      (s: typeof screen) => fireEvent.change(s.getByLabelText('Mémoire maximale'), { target: { value: '2' } }),
      2048,
      1024,
    ],
    [
      'text 2.5',
      (s: typeof screen) => {
        fireEvent.change(s.getByLabelText('Mémoire en GB'), { target: { value: '2.5' } });
        fireEvent.keyDown(s.getByLabelText('Mémoire en GB'), { key: 'Enter' });
      },
      2560,
      1024,
    ],
  ])('%s writes the selected profile', async (_name, act_, max, min) => {
    await open();
    act_(screen);
    await flush();
    expect([selected().maxMemoryMb, selected().minMemoryMb]).toEqual([max, min]);
  });

  it.each(['0.5', '65', 'abc', ''])('the text %j is refused and the field restored', async (text) => {
    await open();
    const field = screen.getByLabelText<HTMLInputElement>('Mémoire en GB');
    fireEvent.change(field, { target: { value: text } });
    fireEvent.blur(field);
    await flush();
    expect(await screen.findByText('Valeur invalide (1–64 GB).')).toBeTruthy();
    expect(field.value).toBe('6');
    expect(selected().maxMemoryMb).toBe(6144);
  });

  it('under a 1.5 GB maximum the minimum slider at its top writes 1536', async () => {
    useProfilesStore.setState({
      profiles: [profile('a', 'Alpha', { maxMemoryMb: 1536, minMemoryMb: 1024 })],
      selectedProfileId: 'a',
    });
    await open();
    const slider = screen.getByText(/^Mémoire minimale \(Xms\)/).parentElement!.querySelector('input')!;
    fireEvent.change(slider, { target: { value: slider.max } });
    await flush();
    expect(selected().minMemoryMb).toBe(1536);
  });

  it('a new instance is created and selected', async () => {
    await open();
    await actAsync(() => fireEvent.click(screen.getByRole('button', { name: /Nouvelle Instance/ })));
    await flush();
    expect(useProfilesStore.getState().profiles).toHaveLength(2);
    expect(selected().name).toBe('Nouveau profil');
    expect(await screen.findByText('Nouveau profil créé.')).toBeTruthy();
  });
});
