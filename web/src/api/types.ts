// Backend reply payloads, as the pages read them; every field may be missing unless required.
import type { AuthState, BootstrapManifest, ModpackManifest } from '../native';

export type { BootstrapManifest, ModpackManifest };

export interface HealthReport {
  checks?: Record<string, string>;
}

// The signed manifest with the exact text of the reply's `data`, which the host's signature check needs.
export interface FetchedManifest {
  manifest: ModpackManifest;
  manifestRaw: string;
}

export interface PlayerDetail {
  name?: string;
  avatarUrl?: string;
}

export interface ServerStatus {
  online: boolean;
  partial?: boolean;
  stale?: boolean;
  probe?: string;
  lastChecked?: string;
  motd?: string;
  ping?: number;
  version?: string;
  players: { online?: number; max?: number; list?: string[]; details?: PlayerDetail[] };
}

export interface NewsArticle {
  id?: string | number;
  title?: string;
  content?: string;
  fullContent?: string;
  category?: string;
  priority?: string | number;
  pinned?: boolean;
  imageUrl?: string;
  author?: string;
  publishedAt?: string;
}

export interface AuthFlowPoll {
  status?: string;
  session?: AuthState;
  message?: string;
}

export interface SanctionStatus {
  ban?: { active?: boolean };
}

export interface SanctionFile {
  ban?: { active?: boolean; reason?: string; expiresAt?: string | null };
  warnings?: number;
}

export type ReadinessReport = Record<string, unknown>;
export type ApiMetrics = Record<string, unknown>;
