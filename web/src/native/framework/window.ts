// The current window's operations that the page's own title bar uses.
import { invoke } from './core';

const label = 'main';

function windowCommand(name: string): Promise<void> {
  return invoke<void>(`plugin:window|${name}`, { label });
}

export const currentWindow = {
  show: () => windowCommand('show'),
  minimize: () => windowCommand('minimize'),
  toggleMaximize: () => windowCommand('toggle_maximize'),
  internalToggleMaximize: () => windowCommand('internal_toggle_maximize'),
  close: () => windowCommand('close'),
  startDragging: () => windowCommand('start_dragging'),
};
