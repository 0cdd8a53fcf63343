import { errorText } from '../lib/errorText';
import { invokeNative } from './invoke';

export type JavaRuntimeSource = 'configured' | 'javaHome' | 'path' | 'custom';

export interface DetectedJavaRuntime {
  path: string;
  version: string;
  major: number | null;
  source: JavaRuntimeSource;
  exists: boolean;
  recommended: boolean;
}

export interface JavaDetectionResult {
  runtimes: DetectedJavaRuntime[];
  configuredPath: string | null;
  autoInstallSupported: boolean;
  message: string | null;
}

export interface JavaInstallResult {
  javaExecutable: string;
  version: string;
  provider: string;
  installDir: string;
}

export const javaService = {
  // Never throws: a failed detection is an empty list with the reason.
  async detectRuntimes(configuredPath: string): Promise<JavaDetectionResult> {
    const path = configuredPath ? configuredPath : null;
    try {
      return await invokeNative<JavaDetectionResult>('detect_java_runtimes', { request: { configuredPath: path } });
    } catch (error) {
      return {
        runtimes: [],
        configuredPath: path,
        autoInstallSupported: false,
        message: errorText(error, ''),
      };
    }
  },

  installJavaRuntime(targetDir: string): Promise<JavaInstallResult> {
    return invokeNative<JavaInstallResult>('install_java_runtime', { request: { targetDir } });
  },
};

export function pickJavaRuntime(
  runtimes: readonly DetectedJavaRuntime[],
  configuredPath?: string | null,
  wantedMajor = 21,
): DetectedJavaRuntime | null {
  const candidates = runtimes.filter((r) => r.exists && r.major === wantedMajor);
  if (configuredPath) {
    const configured = candidates.find((r) => r.path === configuredPath || r.source === 'configured');
    if (configured) return configured;
  }
  return candidates.find((r) => r.recommended) ?? candidates[0] ?? null;
}
