import { invokeNative } from './invoke';

// The Discord activity the host shows for the launcher.
export const presenceService = {
  setEnabled: (enabled: boolean) => invokeNative('set_discord_presence_enabled', { enabled }),
  setLaunching: () => invokeNative('set_discord_presence_launching'),
  clear: () => invokeNative('clear_discord_presence'),
};
