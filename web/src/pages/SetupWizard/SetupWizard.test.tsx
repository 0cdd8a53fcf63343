import { cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import type { DetectedJavaRuntime } from '../../native';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { defaultSettings, useSettingsStore } from '../../stores/settingsStore';
import { freshStores } from '../../testing/resetStores';
import { flush, renderPage } from '../../testing/renderPage';
import SetupWizard from './index';

const java21: DetectedJavaRuntime = {
  path: '/usr/bin/java',
  version: '21.0.5',
  major: 21,
  source: 'path',
  exists: true,
  recommended: true,
};

let host: ReturnType<typeof installFakeHost> | undefined;
let runtimes: DetectedJavaRuntime[];
let installs: number;
let failInstall: boolean;
beforeEach(() => {
  freshStores();
  runtimes = [];
  installs = 0;
  failInstall = true;
});
afterEach(() => {
  cleanup();
  host?.remove();
  host = undefined;
});

function inHost() {
  host = installFakeHost({
    handlers: {
      detect_java_runtimes: () => ({ runtimes, configuredPath: null, autoInstallSupported: true, message: null }),
      app_paths: () => ({
        appDataDir: '/d',
        cacheDir: '/d/cache',
        modpacksDir: '/d/modpacks',
        profilesDir: '/d/profiles',
        logsDir: '/d/logs',
        javaDir: '/d/java',
      }),
      install_java_runtime: () => {
        installs++;
        if (failInstall) throw new Error('Adoptium injoignable');
        return {
          javaExecutable: '/d/java/21/bin/java',
          version: '21.0.6',
          provider: 'Adoptium',
          installDir: '/d/java/21',
        };
      },
    },
  });
  return host;
}

const settings = () => useSettingsStore.getState().settings;
const button = (name: string | RegExp) => screen.getByRole<HTMLButtonElement>('button', { name });

async function open() {
  renderPage('/wizard', <SetupWizard />, ['/home']);
  await flush();
}

async function acceptPrivacy() {
  fireEvent.click(screen.getByRole('checkbox', { name: /J'ai lu et j'accepte/ }));
  fireEvent.click(screen.getByRole('checkbox', { name: /Je déclare avoir/ }));
  fireEvent.click(button('Continuer →'));
  await flush();
}

describe('SetupWizard', () => {
  it('privacy gating: continue waits for both boxes, skip stays disabled', async () => {
    inHost();
    await open();
    expect(button('Continuer →').disabled).toBe(true);
    expect(button('Ignorer le tutoriel').disabled).toBe(true);
    expect(button('Ignorer le tutoriel').title).toBe('Acceptation requise');
    fireEvent.click(screen.getByRole('checkbox', { name: /J'ai lu et j'accepte/ }));
    expect(button('Continuer →').disabled).toBe(true);
    expect(screen.getByText('Vous devez accepter les conditions et confirmer votre âge pour continuer.')).toBeTruthy();
    fireEvent.click(screen.getByRole('checkbox', { name: /Je déclare avoir/ }));
    expect(button('Continuer →').disabled).toBe(false);
    expect(button('Ignorer le tutoriel').disabled).toBe(true);
  });

  it('"Continuer" on the privacy step stores the acceptance, in the settings and their file, before any later step', async () => {
    inHost();
    await open();
    await acceptPrivacy();
    expect(button('🇬🇧 English')).toBeTruthy();
    const accepted = { privacyAccepted: true, ageConfirmed: true, legalAcceptedVersion: '1.0' };
    expect(settings()).toMatchObject({ ...accepted, setupCompleted: false });
    expect(host!.file().settings).toMatchObject(accepted);
  });

  it('skip from the language step stores the acceptance and the end, not the language', async () => {
    inHost();
    await open();
    await acceptPrivacy();
    fireEvent.click(button('🇬🇧 English'));
    fireEvent.click(button('Ignorer le tutoriel'));
    await flush();
    expect(screen.getByTestId('where').textContent).toBe('/home');
    expect(settings()).toMatchObject({
      legalAcceptedVersion: '1.0',
      privacyAccepted: true,
      ageConfirmed: true,
      setupCompleted: true,
    });
    expect(settings().general.language).toBe('fr');
  });

  it('no Java 21 inside the host: exactly one automatic install at the java step, then only the button', async () => {
    inHost();
    await open();
    expect(installs).toBe(0);
    await acceptPrivacy();
    expect(installs).toBe(0);
    fireEvent.click(button('Continuer →'));
    await flush();
    expect(installs).toBe(1);
    expect(host!.calls.find((c) => c.cmd === 'install_java_runtime')!.args).toEqual({
      request: { targetDir: '/d/java/21' },
    });
    expect(await screen.findByText('Installation échouée : Adoptium injoignable')).toBeTruthy();
    await flush();
    expect(installs).toBe(1);
    // "Continuer" while failed stores no path.
    failInstall = false;
    fireEvent.click(button('Continuer →'));
    await flush();
    expect(settings().java.path).toBe('');
    expect(installs).toBe(1);
  });

  it('the button installs and the path is stored on "Continuer"', async () => {
    inHost();
    await open();
    await acceptPrivacy();
    fireEvent.click(button('Continuer →'));
    await flush();
    failInstall = false;
    fireEvent.click(button(/Installer Java automatiquement/));
    await flush();
    expect(installs).toBe(2);
    expect(screen.getByText('21.0.6 (Adoptium)')).toBeTruthy();
    fireEvent.click(button('Continuer →'));
    await flush();
    expect(settings().java.path).toBe('/d/java/21/bin/java');
  });

  it('a detected Java is shown and stored; no install', async () => {
    inHost();
    runtimes = [java21];
    await open();
    await acceptPrivacy();
    fireEvent.click(button('Continuer →'));
    await flush();
    expect(screen.getByText('/usr/bin/java')).toBeTruthy();
    fireEvent.click(button('Continuer →'));
    await flush();
    expect(installs).toBe(0);
    expect(settings().java.path).toBe('/usr/bin/java');
  });

  it.each([
    ['8 Go', 8192, 4096],
    ['4 Go', 4096, 4096],
    ['6 Go', 6144, 4096],
  ])('finishing with %s stores %d/%d and replaces the wizard with /home', async (label, max, min) => {
    inHost();
    runtimes = [java21];
    await open();
    await acceptPrivacy();
    fireEvent.click(button('Continuer →'));
    await flush();
    fireEvent.click(button('Continuer →'));
    await flush();
    fireEvent.click(button(new RegExp(`^${label}`)));
    fireEvent.click(button(/Terminer et jouer/));
    await flush();
    expect([settings().java.maxMemoryMb, settings().java.minMemoryMb]).toEqual([max, min]);
    expect(settings().setupCompleted).toBe(true);
    expect(settings().general.language).toBe('fr');
    expect(screen.getByTestId('where').textContent).toBe('/home');
  });

  it('a stored 10240 highlights nothing and is kept', async () => {
    inHost();
    runtimes = [java21];
    useSettingsStore.setState({
      settings: { ...defaultSettings(), java: { ...defaultSettings().java, maxMemoryMb: 10240 } },
    });
    await open();
    await acceptPrivacy();
    for (let i = 0; i < 2; i++) {
      fireEvent.click(button('Continuer →'));
      await flush();
    }
    expect(screen.queryAllByRole('button', { pressed: true })).toEqual([]);
    expect(screen.getByText('Min: 4096 Mo · Max: 10240 Mo')).toBeTruthy();
    fireEvent.click(button(/Terminer et jouer/));
    await flush();
    expect([settings().java.maxMemoryMb, settings().java.minMemoryMb]).toEqual([10240, 4096]);
  });

  it('outside the host: no automatic install; the button ends in the bridge’s text', async () => {
    await open();
    await acceptPrivacy();
    fireEvent.click(button('Continuer →'));
    await flush();
    expect(screen.getByText('Java n’a pas été détecté sur votre système.')).toBeTruthy();
    expect(screen.queryByText('Installation de Java 21 en cours…')).toBeNull();
    fireEvent.click(button(/Installer Java automatiquement/));
    await flush();
    expect(
      await screen.findByText(
        'Installation échouée : Cette action native nécessite l’application desktop Orvex Ulmar.',
      ),
    ).toBeTruthy();
  });
});
