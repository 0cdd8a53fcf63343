import { windowAction } from '../native';

const CONTROLS = 'button, a, input, select, textarea, label, [role="menu"], [role="menuitem"], [role="dialog"]';

// A left press on a drag region, off its controls, moves the window; a double press maximises it.
export function installDragRegions(target: Document = document): () => void {
  const onPress = (event: MouseEvent) => {
    if (event.button !== 0 || !(event.target instanceof Element)) return;
    const region = event.target.closest('[data-drag-region]');
    if (!region || event.target.closest(CONTROLS)) return;
    event.preventDefault();
    void windowAction(event.detail === 2 ? 'internalToggleMaximize' : 'startDragging').catch(() => undefined);
  };
  target.addEventListener('mousedown', onPress);
  return () => target.removeEventListener('mousedown', onPress);
}
