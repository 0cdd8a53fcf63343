import { IconAnvil, IconDownload, IconRefresh, IconShield } from '../../components/icons';
import { modpackPageTexts as T } from '../../i18n/modpack';
import type { ModpackPageActions } from './useModpackPageActions';

// The header's buttons; the file actions wait for a manifest.
export function ModpackButtons({ actions, hasManifest }: { actions: ModpackPageActions; hasManifest: boolean }) {
  const { busy } = actions;
  return (
    <>
      <button type="button" className="ou-btn ou-btn-ghost" disabled={busy} onClick={() => void actions.refresh()}>
        <IconRefresh size={14} />
        {T.refresh}
      </button>
      <button
        type="button"
        className="ou-btn ou-btn-ghost"
        disabled={busy || !hasManifest}
        onClick={() => void actions.verify()}
      >
        <IconShield size={14} />
        {T.verify}
      </button>
      <button
        type="button"
        className="ou-btn ou-btn-ghost"
        disabled={busy || !hasManifest}
        onClick={() => void actions.repair()}
      >
        <IconAnvil size={14} />
        {T.repair}
      </button>
      <button
        type="button"
        className="ou-btn ou-btn-primary"
        disabled={busy || !hasManifest}
        onClick={() => void actions.sync()}
      >
        <IconDownload size={14} />
        {T.sync}
      </button>
    </>
  );
}
