import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { LEGAL_LINKS } from '../../auth/legal';
import { IconFolder } from '../../components/icons';
import { notify } from '../../components/notices';
import { PageHeader } from '../../components/PageHeader';
import { contactEmail } from '../../config/hosts';
import { settingsTexts as t } from '../../i18n/settings';
import { autoRamMb, isRamUserSet } from '../../launch/memory';
import { argumentLines } from '../../memory/args';
import { MemoryEditor } from '../../memory/MemoryEditor';
import { PAGE_MOD_COUNT, ramRecommendation, type MemoryWrite } from '../../memory/memory';
import { readSystemInfo } from '../../memory/systemInfo';
import {
  gameService,
  javaService,
  openExternal,
  pickJavaRuntime,
  type DetectedJavaRuntime,
  type SystemInfo,
} from '../../native';
import { useProfilesStore } from '../../stores/profilesStore';
import { useSettingsStore, type GeneralSettings } from '../../stores/settingsStore';
import { RuntimeSelect } from '../../memory/RuntimeSelect';
import { usableRuntimes } from '../../memory/runtimes';
import { SwitchRow } from './SwitchRow';
import './settings.css';

const lastSegments = (path: string, n: number) => path.split('/').slice(-n).join('/');

export default function SettingsPage() {
  const { t: tr } = useTranslation();
  const settings = useSettingsStore((s) => s.settings);
  const profiles = useProfilesStore((s) => s.profiles);
  const selectedId = useProfilesStore((s) => s.selectedProfileId);
  const { general, java } = settings;
  const [system, setSystem] = useState<SystemInfo | null>(null);
  const [runtimes, setRuntimes] = useState<DetectedJavaRuntime[]>([]);
  const [javaMessage, setJavaMessage] = useState<string | null>(null);
  const [testing, setTesting] = useState(false);
  const autoPicked = useRef(false);
  const live = useRef(true);

  useEffect(() => {
    live.current = true;
    void readSystemInfo().then((info) => live.current && setSystem(info));
    return () => {
      live.current = false;
    };
  }, []);

  useEffect(() => {
    let current = true;
    void javaService.detectRuntimes(java.path).then((result) => {
      if (!current) return;
      setRuntimes(usableRuntimes(result.runtimes));
      if (result.message) setJavaMessage(result.message);
      const picked = pickJavaRuntime(result.runtimes, java.path);
      // Once per opening: a missing or stale default switches to the detected Java 21.
      if (picked && picked.path !== java.path && !autoPicked.current) {
        autoPicked.current = true;
        void useSettingsStore.getState().patchJava({ path: picked.path });
        setJavaMessage(t.autoPicked(picked.version));
      }
    });
    return () => {
      current = false;
    };
  }, [java.path]);

  const patchGeneral = (patch: Partial<GeneralSettings>) => void useSettingsStore.getState().patchGeneral(patch);
  const patchJava = (patch: Parameters<ReturnType<typeof useSettingsStore.getState>['patchJava']>[0]) =>
    void useSettingsStore.getState().patchJava(patch);

  const totalMb = system?.totalMemoryMb ?? 16384;
  const systemGb = totalMb / 1024;
  const recommendation = ramRecommendation(totalMb, PAGE_MOD_COUNT);
  const maxGb = Math.round(java.maxMemoryMb / 1024);
  const minGb = Math.round(java.minMemoryMb / 1024);
  const optimized = java.jvmOptimized ?? true;
  const profile = profiles.find((p) => p.id === selectedId) ?? profiles[0];
  const automatic = optimized && !isRamUserSet(java, profile);
  const autoGb = system ? String(Math.round((autoRamMb(system.totalMemoryMb) / 1024) * 10) / 10) : t.autoPending;
  const configured = runtimes.find((r) => r.path === java.path);

  const writeMemory = (write: MemoryWrite) => patchJava({ ...write, memoryUserSet: true });

  const pickFolder = async (apply: (folder: string) => void) => {
    const folder = await gameService.pickDirectory();
    if (folder) apply(folder);
  };

  const testJava = async () => {
    setTesting(true);
    try {
      const result = await javaService.detectRuntimes(java.path);
      const usable = usableRuntimes(result.runtimes);
      if (!live.current) return;
      setRuntimes(usable);
      const picked = pickJavaRuntime(result.runtimes, java.path);
      setJavaMessage(
        usable.length > 0 && picked
          ? t.testFound(usable.length, picked.path, picked.version)
          : t.testNone(result.runtimes.length),
      );
    } catch (failure) {
      if (live.current) setJavaMessage(failure instanceof Error && failure.message ? failure.message : t.testFailed);
    } finally {
      if (live.current) setTesting(false);
    }
  };

  const reset = async () => {
    if (!window.confirm(t.resetConfirm)) return;
    await useSettingsStore.getState().reset();
    notify.success(t.resetDone);
  };

  return (
    <section className="page" data-page="settings">
      <PageHeader
        eyebrow={t.eyebrow}
        title={t.title}
        subtitle={`${t.subtitle} ${
          system ? t.system(system.osName, system.osVersion, system.cpuCount, systemGb.toFixed(0)) : t.systemPending
        }`}
      />

      <section className="card settings-section" aria-labelledby="settings-launcher">
        <h2 id="settings-launcher">{t.launcher}</h2>
        <SwitchRow
          label={t.autoSync}
          description={t.autoSyncDesc}
          checked={general.autoSyncBeforeLaunch}
          onToggle={(v) => patchGeneral({ autoSyncBeforeLaunch: v })}
        />
        <SwitchRow
          label={t.delta}
          description={t.deltaDesc}
          checked={general.deltaUpdates}
          onToggle={(v) => patchGeneral({ deltaUpdates: v })}
        />
      </section>

      <section className="card settings-section" aria-labelledby="settings-performance">
        <h2 id="settings-performance">{tr('settings.performance.title')}</h2>
        <SwitchRow
          label={tr('settings.performance.jvmOptimized.label')}
          description={tr('settings.performance.jvmOptimized.desc')}
          checked={optimized}
          onToggle={(v) => patchJava({ jvmOptimized: v })}
        />
      </section>

      <section className="card settings-section" aria-labelledby="settings-privacy">
        <h2 id="settings-privacy">{t.privacy}</h2>
        <SwitchRow
          label={t.telemetry}
          description={t.telemetryDesc}
          checked={general.telemetryConsent}
          onToggle={(v) => patchGeneral({ telemetryConsent: v })}
        />
        <SwitchRow
          label={t.discord}
          description={t.discordDesc}
          checked={general.discordRichPresence}
          onToggle={(v) => patchGeneral({ discordRichPresence: v })}
        />
      </section>

      <section className="card settings-section" aria-labelledby="settings-java">
        <h2 id="settings-java">{t.javaFolders}</h2>

        <label className="settings-field">
          <span>{t.language}</span>
          <select className="ou-select" value={general.language} onChange={(e) => patchGeneral({ language: e.target.value })}>
            {t.languages.map((l) => (
              <option key={l.value} value={l.value}>
                {l.label}
              </option>
            ))}
          </select>
        </label>

        <div className="settings-field">
          <label htmlFor="settings-install-root">{t.installRoot}</label>
          <div className="settings-inline">
            <input
              id="settings-install-root"
              className="ou-input"
              value={general.installRoot}
              placeholder={t.installRootPlaceholder}
              onChange={(e) => patchGeneral({ installRoot: e.target.value })}
            />
            <button
              type="button"
              className="ou-btn ou-btn-sm"
              aria-label={t.chooseFolder}
              title={t.chooseFolder}
              onClick={() => void pickFolder((folder) => patchGeneral({ installRoot: folder }))}
            >
              <IconFolder />
            </button>
          </div>
        </div>

        <label className="settings-field">
          <span>
            {t.downloads} {general.maxConcurrentDownloads}
          </span>
          <input
            type="range"
            className="ou-slider"
            min={1}
            max={16}
            step={1}
            value={general.maxConcurrentDownloads}
            aria-valuetext={String(general.maxConcurrentDownloads)}
            onChange={(e) => patchGeneral({ maxConcurrentDownloads: Number(e.target.value) })}
          />
        </label>

        <div className="settings-field">
          <label htmlFor="settings-java-path">{t.defaultJava}</label>
          {runtimes.length > 0 && (
            <p className="settings-java-status">
              {java.path ? (
                <>
                  <span className="settings-dot green" aria-hidden="true" />
                  {configured ? configured.version : t.javaConfigured} · {lastSegments(java.path, 2)}
                </>
              ) : (
                <>
                  <span className="settings-dot gold" aria-hidden="true" />
                  {t.runtimesDetected(runtimes.length)}
                </>
              )}
            </p>
          )}
          <div className="settings-inline">
            <input
              id="settings-java-path"
              className="ou-input"
              value={java.path}
              placeholder={t.javaPlaceholder}
              onChange={(e) => patchJava({ path: e.target.value })}
            />
            <button
              type="button"
              className="ou-btn ou-btn-sm"
              aria-label={t.chooseFolder}
              title={t.chooseFolder}
              onClick={() => void pickFolder((folder) => patchJava({ path: folder }))}
            >
              <IconFolder />
            </button>
          </div>
          {runtimes.length > 0 && (
            <RuntimeSelect label={t.chooseDetected} runtimes={runtimes} onPick={(path) => patchJava({ path })} />
          )}
        </div>

        <MemoryEditor
          maxMb={java.maxMemoryMb}
          minMb={java.minMemoryMb}
          recommendation={recommendation}
          systemReady={system !== null}
          heading={t.ram}
          presetNotice={(g) => t.ramPreset(g)}
          flagsLine={automatic ? t.autoLine(autoGb) : `-Xms${minGb}G -Xmx${maxGb}G`}
          systemLine={t.systemLine(
            systemGb.toFixed(1),
            recommendation.minMb / 1024,
            recommendation.maxAllowedMb / 1024,
          )}
          extra={automatic && <p className="settings-muted">{tr('settings.performance.ramAuto', { gb: autoGb })}</p>}
          minimumLabel={t.minSlider}
          onWrite={writeMemory}
        />

        <label className="settings-field">
          <span>{t.jvmArgs}</span>
          <textarea
            className="ou-textarea arg-area"
            value={java.jvmArgs.join('\n')}
            onChange={(e) => patchJava({ jvmArgs: argumentLines(e.target.value) })}
          />
        </label>

        {javaMessage && (
          <p className="settings-message" role="status">
            {javaMessage}
          </p>
        )}
        <div className="settings-buttons">
          <button type="button" className="ou-btn" disabled={testing} onClick={() => void testJava()}>
            {t.testJava}
          </button>
          <button type="button" className="ou-btn ou-btn-danger" onClick={() => void reset()}>
            {t.reset}
          </button>
        </div>
      </section>

      <section className="card settings-section" aria-labelledby="settings-legal">
        <h2 id="settings-legal">{t.legal}</h2>
        <p className="settings-muted">
          {t.legalText}
          <strong>{contactEmail}</strong>
          {t.legalEnd}
        </p>
        <div className="settings-buttons">
          {LEGAL_LINKS.map((link) => (
            <button key={link.key} type="button" className="ou-btn ou-btn-sm" onClick={() => openExternal(link.url)}>
              {link.label}
              {t.legalArrow}
            </button>
          ))}
        </div>
        <p className="settings-muted">
          {settings.legalAcceptedVersion ? t.accepted(settings.legalAcceptedVersion) : t.acceptedUnknown}
        </p>
      </section>
    </section>
  );
}
