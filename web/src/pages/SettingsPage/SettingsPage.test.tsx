import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import toast from 'react-hot-toast';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useAuthStore } from '../../auth/authStore';
import { NoticeArea } from '../../components/notices';
import { resetSystemInfoForTests } from '../../memory/systemInfo';
import type { DetectedJavaRuntime } from '../../native';
import { installFakeHost } from '../../native/testing/installFakeHost';
import { RequireSession } from '../../shell/guards';
import { useSettingsStore } from '../../stores/settingsStore';
import { freshStores } from '../../testing/resetStores';
import { flush, renderPage } from '../../testing/renderPage';
import SettingsPage from './index';

const java21: DetectedJavaRuntime = {
  path: '/usr/lib/jvm/java-21/bin/java',
  version: '21.0.5',
  major: 21,
  source: 'path',
  exists: true,
  recommended: true,
};
const java17: DetectedJavaRuntime = {
  ...java21,
  path: '/usr/lib/jvm/java-17/bin/java',
  version: '17.0.2',
  major: 17,
  recommended: false,
};

let runtimes: DetectedJavaRuntime[];
let host: ReturnType<typeof installFakeHost>;
beforeEach(() => {
  freshStores();
  resetSystemInfoForTests();
  runtimes = [java21];
  host = installFakeHost({
    handlers: {
      system_info: () => ({
        totalMemoryMb: 16384,
        availableMemoryMb: 8000,
        cpuCount: 8,
        cpuName: 'x',
        osName: 'Linux',
        osVersion: '6.8',
      }),
      detect_java_runtimes: () => ({ runtimes, configuredPath: null, autoInstallSupported: true, message: null }),
    },
  });
});
afterEach(() => {
  cleanup();
  host.remove();
  vi.unstubAllGlobals();
});

const java = () => useSettingsStore.getState().settings.java;
const general = () => useSettingsStore.getState().settings.general;
const detections = () => host.calls.filter((c) => c.cmd === 'detect_java_runtimes').length;

async function open() {
  const view = renderPage('/settings', <SettingsPage />);
  await flush();
  return view;
}

describe('SettingsPage', () => {
  it('with no Java configured and one Java 21 found, picks it once and says so; not again on a second opening', async () => {
    const view = await open();
    expect(java().path).toBe(java21.path);
    expect(document.querySelector('.settings-message')!.textContent).toBe('Java 21.0.5 sélectionné automatiquement.');
    expect(
      screen.getByText(
        /^Configuration du launcher Orvex Ulmar\. Système détecté : Linux 6\.8 · 8 cœurs · 16 GB RAM\.$/,
      ),
    ).toBeTruthy();
    view.unmount();
    const writes = host.calls.filter((c) => c.cmd === 'plugin:store|set').length;
    await open();
    expect(screen.queryByText('Java 21.0.5 sélectionné automatiquement.')).toBeNull();
    expect(host.calls.filter((c) => c.cmd === 'plugin:store|set').length).toBe(writes);
    expect(java().path).toBe(java21.path);
  });

  it('"Tester Java" with and without a Java 21', async () => {
    useSettingsStore.setState((s) => ({
      settings: { ...s.settings, java: { ...s.settings.java, path: java21.path } },
    }));
    await open();
    const before = detections();
    fireEvent.click(screen.getByRole('button', { name: 'Tester Java' }));
    await flush();
    expect(detections()).toBe(before + 1);
    expect(document.querySelector('.settings-message')!.textContent).toBe(
      `1 runtime(s) Java 21 détecté(s) · retenu : ${java21.path} (21.0.5)`,
    );
    runtimes = [java17, { ...java17, path: '/opt/j8', version: '1.8', major: 8 }];
    fireEvent.click(screen.getByRole('button', { name: 'Tester Java' }));
    await flush();
    expect(document.querySelector('.settings-message')!.textContent).toBe(
      '2 runtime(s) détecté(s), aucun Java 21 exact — il sera installé automatiquement au prochain lancement.',
    );
    expect(java().path).toBe(java21.path);
  });

  it.each([
    ['Enter', { key: 'Enter' }],
    ['Space', { key: ' ' }],
  ])('%s toggles and saves a switch', async (_name, key) => {
    await open();
    const toggle = screen.getByRole('switch', { name: 'Delta updates' });
    expect(toggle.getAttribute('aria-checked')).toBe('true');
    fireEvent.keyDown(toggle, key);
    await flush();
    expect(general().deltaUpdates).toBe(false);
    expect((host.file().settings as { general: { deltaUpdates: boolean } }).general.deltaUpdates).toBe(false);
    expect(toggle.getAttribute('aria-checked')).toBe('false');
    fireEvent.click(toggle);
    await flush();
    expect(general().deltaUpdates).toBe(true);
  });

  it('the automatic line turns into -Xms…G -Xmx…G at the first memory control, which marks the memory as chosen', async () => {
    await open();
    expect(screen.getByText('-Xmx8G (auto)')).toBeTruthy();
    expect(
      screen.getByText(
        'RAM auto : ~8 GB alloués au lancement (selon votre machine). Réglez la RAM ci-dessus pour fixer une valeur.',
      ),
    ).toBeTruthy();
    expect(screen.getByText('RAM système : 16.0 GB · 4–12 GB allouable')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '6 GB' }));
    await flush();
    expect(java()).toMatchObject({ maxMemoryMb: 6144, minMemoryMb: 3072, memoryUserSet: true });
    expect(screen.getByText('-Xms3G -Xmx6G')).toBeTruthy();
    expect(screen.queryByText(/^RAM auto/)).toBeNull();
    expect(await screen.findByText('RAM par défaut réglée à 6 GB')).toBeTruthy();
  });

  it.each([
    [
      'slider',
      () => fireEvent.change(screen.getByLabelText('Mémoire maximale'), { target: { value: '2' } }),
      2048,
      1024,
    ],
    [
      'text',
      () => {
        fireEvent.change(screen.getByLabelText('Mémoire en GB'), { target: { value: '2.5' } });
        fireEvent.keyDown(screen.getByLabelText('Mémoire en GB'), { key: 'Enter' });
      },
      2560,
      1024,
    ],
  ])('the %s sets memoryUserSet too', async (_name, use, max, min) => {
    await open();
    use();
    await flush();
    expect(java()).toMatchObject({ maxMemoryMb: max, minMemoryMb: min, memoryUserSet: true });
  });

  it.each([
    [true, '/wizard'],
    [false, '/settings'],
  ])('reset confirmed %s leads to %s', async (accepted, where) => {
    useAuthStore.setState({
      initialized: true,
      state: { ...useAuthStore.getState().state, mode: 'microsoft', username: 'Steve' },
    });
    useSettingsStore.setState((s) => ({
      initialized: true,
      settings: { ...s.settings, setupCompleted: true, general: { ...s.settings.general, deltaUpdates: false } },
    }));
    const confirm = vi.fn(() => accepted);
    vi.stubGlobal('confirm', confirm);
    toast.remove();
    function Where() {
      return <output data-testid="where">{useLocation().pathname}</output>;
    }
    render(
      <MemoryRouter initialEntries={['/settings']}>
        <Routes>
          <Route
            path="/settings"
            element={
              <RequireSession>
                <SettingsPage />
              </RequireSession>
            }
          />
          <Route path="/wizard" element={<p>wizard</p>} />
        </Routes>
        <Where />
        <NoticeArea />
      </MemoryRouter>,
    );
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Réinitialiser' }));
    await flush();
    expect(confirm).toHaveBeenCalledWith('Réinitialiser tous les paramètres ?');
    expect(screen.getByTestId('where').textContent).toBe(where);
    expect(general().deltaUpdates).toBe(accepted);
    expect(useSettingsStore.getState().settings.setupCompleted).toBe(!accepted);
  });
});
