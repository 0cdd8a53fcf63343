import type { AuthState } from './authState';
import { invokeNative } from './invoke';
import { nativeMessages } from './messages';

export interface LaunchProfile {
  id: string;
  name: string;
  gameDir: string;
  javaPath?: string;
  minMemoryMb: number;
  maxMemoryMb: number;
  jvmArgs: string[];
  minecraftArgs: string[];
  createdAt: string;
  lastUsedAt?: string;
}

export interface LaunchRequest {
  installPath: string;
  profile: LaunchProfile;
  manifest: Record<string, unknown>;
  manifestRaw: string;
  auth: AuthState;
  javaPath: string;
  minMemoryMb?: number;
  maxMemoryMb?: number;
  extraJvmArgs: string[];
  jvmOptimized: boolean;
}

export interface LaunchResult {
  pid: number;
  logPath: string;
}

export const gameService = {
  launchMinecraft(request: LaunchRequest): Promise<LaunchResult> {
    return invokeNative<LaunchResult>('launch_minecraft', { request });
  },

  isMinecraftRunning(): Promise<boolean> {
    return invokeNative<boolean>('is_minecraft_running');
  },

  // Without the host's folder dialog the player can still type a path.
  async pickDirectory(): Promise<string | null> {
    try {
      return await invokeNative<string | null>('pick_directory');
    } catch {
      const typed = window.prompt(nativeMessages.directoryPrompt, '');
      return typed ? typed : null;
    }
  },
};
