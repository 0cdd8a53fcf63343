import { invokeNative } from './invoke';
import type { SupportReportResult, SupportUploadResult } from './answers';

// The support report: made on the player's machine, sent only when the player asks.
export function generateSupportReport(): Promise<SupportReportResult> {
  return invokeNative<SupportReportResult>('generate_support_report');
}

export function uploadSupportReport(zipPath: string, mcUsername?: string): Promise<SupportUploadResult> {
  const args: Record<string, unknown> = { zipPath };
  if (mcUsername) args.mcUsername = mcUsername;
  return invokeNative<SupportUploadResult>('upload_support_report', args);
}
