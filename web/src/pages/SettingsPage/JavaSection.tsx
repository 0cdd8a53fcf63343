import { PathField } from '../../components/PathField';
import { settingsTexts as t } from '../../i18n/settings';
import { RuntimeSelect } from '../../memory/RuntimeSelect';
import type { LauncherSettings } from '../../stores/settingsStore';
import { SettingsMemory } from './SettingsMemory';
import type { SettingsActions } from './useSettingsActions';
import type { useSettingsData } from './useSettingsData';

const lastSegments = (path: string, n: number) => path.split('/').slice(-n).join('/');

type SettingsData = ReturnType<typeof useSettingsData>;

function JavaStatus({ path, java }: { path: string; java: SettingsData['java'] }) {
  if (java.runtimes.length === 0) return null;
  const configured = java.runtimes.find((r) => r.path === path);
  return (
    <p className="settings-java-status">
      {path ? (
        <>
          <span className="settings-dot green" aria-hidden="true" />
          {configured ? configured.version : t.javaConfigured}
          {t.javaPathSeparator}
          {lastSegments(path, 2)}
        </>
      ) : (
        <>
          <span className="settings-dot gold" aria-hidden="true" />
          {t.runtimesDetected(java.runtimes.length)}
        </>
      )}
    </p>
  );
}

function GeneralFields({ general, actions }: { general: LauncherSettings['general']; actions: SettingsActions }) {
  const { patchGeneral } = actions;
  return (
    <>
      <label className="settings-field">
        <span>{t.language}</span>
        <select
          className="ou-select"
          value={general.language}
          onChange={(e) => patchGeneral({ language: e.target.value })}
        >
          {t.languages.map((l) => (
            <option key={l.value} value={l.value}>
              {l.label}
            </option>
          ))}
        </select>
      </label>
      <PathField
        id="settings-install-root"
        className="settings-field"
        label={t.installRoot}
        value={general.installRoot}
        placeholder={t.installRootPlaceholder}
        chooseLabel={t.chooseFolder}
        onChange={(installRoot) => patchGeneral({ installRoot })}
        onPick={(installRoot) => patchGeneral({ installRoot })}
      />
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
    </>
  );
}

// Language, folders, the default Java and its memory, and the two buttons under them.
export function JavaSection({ data, actions }: { data: SettingsData; actions: SettingsActions }) {
  const { settings, java } = data;
  const path = settings.java.path;
  return (
    <section className="card settings-section" aria-labelledby="settings-java">
      <h2 id="settings-java">{t.javaFolders}</h2>
      <GeneralFields general={settings.general} actions={actions} />
      <PathField
        id="settings-java-path"
        className="settings-field"
        label={t.defaultJava}
        value={path}
        placeholder={t.javaPlaceholder}
        chooseLabel={t.chooseFolder}
        onChange={(value) => actions.patchJava({ path: value })}
        onPick={(folder) => actions.patchJava({ path: folder })}
        status={<JavaStatus path={path} java={java} />}
      >
        {java.runtimes.length > 0 && (
          <RuntimeSelect
            label={t.chooseDetected}
            runtimes={java.runtimes}
            onPick={(picked) => actions.patchJava({ path: picked })}
          />
        )}
      </PathField>
      <SettingsMemory data={data} actions={actions} />
      {java.message && (
        <p className="settings-message" role="status">
          {java.message}
        </p>
      )}
      <div className="settings-buttons">
        <button type="button" className="ou-btn" disabled={actions.testing} onClick={() => void actions.testJava()}>
          {t.testJava}
        </button>
        <button type="button" className="ou-btn ou-btn-danger" onClick={() => void actions.reset()}>
          {t.reset}
        </button>
      </div>
    </section>
  );
}
