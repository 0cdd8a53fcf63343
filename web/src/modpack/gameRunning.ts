import { gameService } from '../native';

// The host refuses a sync or repair while the game runs; a check that fails counts as not running.
export function gameRunning(): Promise<boolean> {
  return gameService.isMinecraftRunning().then(
    (running) => running === true,
    () => false,
  );
}
