import { apiMessages } from '../i18n/api';
import { API_TIMEOUT_MS, apiCall, apiGet, apiUrl, replyCeiling } from './client';
import { rawMemberText } from './rawMember';
import type {
  ApiMetrics,
  AuthFlowPoll,
  BootstrapManifest,
  FetchedManifest,
  HealthReport,
  ModpackManifest,
  NewsArticle,
  ReadinessReport,
  SanctionFile,
  SanctionStatus,
  ServerStatus,
} from './types';

const DEEP_READINESS_TIMEOUT_MS = 30_000;

export function fetchHealth(): Promise<HealthReport> {
  return apiGet<HealthReport>('/health');
}

export async function fetchManifest(platform?: string, force = false): Promise<FetchedManifest> {
  const { data, reply } = await apiCall(
    {
      url: apiUrl('/api/manifest'),
      query: { platform, refresh: force ? '1' : undefined },
      timeoutMs: API_TIMEOUT_MS,
      maxBodyBytes: replyCeiling('/api/manifest'),
    },
    { requireSuccess: true, fallback: apiMessages.invalidReply },
  );
  let manifestRaw: string | undefined;
  try {
    manifestRaw = rawMemberText(reply.text, 'data');
  } catch {
    manifestRaw = undefined;
  }
  if (manifestRaw === undefined) throw new Error(apiMessages.invalidReply);
  return { manifest: data as ModpackManifest, manifestRaw };
}

export function fetchServerStatus(): Promise<ServerStatus> {
  return apiGet<ServerStatus>('/api/status');
}

export function fetchNews(limit?: number): Promise<NewsArticle[]> {
  return apiGet<NewsArticle[]>('/api/news', { limit });
}

export function fetchLauncherRelease(platform?: string): Promise<BootstrapManifest> {
  return apiGet<BootstrapManifest>('/api/updates', { platform });
}

export function fetchAuthSession(flowId: string): Promise<AuthFlowPoll> {
  return apiGet<AuthFlowPoll>(`/api/auth/session/${encodeURIComponent(flowId)}`);
}

export function fetchSanctionStatus(player: string): Promise<SanctionStatus> {
  return apiGet<SanctionStatus>('/api/player/sanctions/status', { player });
}

export async function fetchSanctionStatusOrNull(player: string): Promise<SanctionStatus | null> {
  try {
    return await fetchSanctionStatus(player);
  } catch {
    return null;
  }
}

export async function fetchMySanctions(uuid: string, accessToken: string): Promise<SanctionFile> {
  const { data } = await apiCall(
    {
      url: apiUrl('/api/player/me/sanctions'),
      method: 'POST',
      json: { uuid, accessToken },
      timeoutMs: API_TIMEOUT_MS,
      maxBodyBytes: replyCeiling('/api/player/me/sanctions'),
    },
    { requireSuccess: true, fallback: apiMessages.invalidReply },
  );
  return data as SanctionFile;
}

// The staff key goes as given, with no scheme word before it.
export async function fetchReadiness(staffKey: string, deep = true): Promise<ReadinessReport> {
  const { data } = await apiCall(
    {
      url: apiUrl('/api/admin/metrics/readiness'),
      headers: { Authorization: staffKey },
      query: { deep: deep ? '1' : undefined },
      timeoutMs: deep ? DEEP_READINESS_TIMEOUT_MS : API_TIMEOUT_MS,
      maxBodyBytes: replyCeiling('/api/admin/metrics/readiness'),
    },
    { requireSuccess: false, fallback: apiMessages.invalidReadiness },
  );
  return data as ReadinessReport;
}

export async function fetchMetrics(staffKey: string): Promise<ApiMetrics> {
  const { data } = await apiCall(
    {
      url: apiUrl('/api/admin/metrics'),
      headers: { Authorization: staffKey },
      timeoutMs: API_TIMEOUT_MS,
      maxBodyBytes: replyCeiling('/api/admin/metrics'),
    },
    { requireSuccess: false, fallback: apiMessages.invalidMetrics },
  );
  return data as ApiMetrics;
}
