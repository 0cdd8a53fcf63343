import { IconClose, IconMaximize, IconMinimize } from '../components/icons';
import { shellTexts } from '../i18n/fr';
import { windowAction, type WindowAction } from '../native';

const run = (action: WindowAction) => () => void windowAction(action).catch(() => undefined);

// Drawn by the page: the window has no system frame. Always above everything, dialogs included.
export function WindowButtons() {
  return (
    <div className="window-chrome win-btns">
      <button
        type="button"
        className="win-btn"
        title={shellTexts.minimize}
        aria-label="minimize"
        onClick={run('minimize')}
      >
        <IconMinimize size={12} />
      </button>
      <button
        type="button"
        className="win-btn"
        title={shellTexts.maximize}
        aria-label="maximize"
        onClick={run('toggleMaximize')}
      >
        <IconMaximize size={12} />
      </button>
      <button
        type="button"
        className="win-btn close"
        title={shellTexts.close}
        aria-label="close"
        onClick={run('close')}
      >
        <IconClose size={12} />
      </button>
    </div>
  );
}
