import type { ReadinessModpack } from './status';

// The backend's readiness report and request metrics, as far as the page reads them: any member
// may be missing.
export interface UrlCheck {
  ok?: boolean;
  contentLength?: number;
  expectedSize?: number;
  error?: string;
}

export interface Readiness {
  overall?: string;
  generatedAt?: string;
  launcher?: {
    version?: string;
    expectedVersion?: string;
    versionOk?: boolean;
    platforms?: unknown[];
    urlChecks?: Record<string, UrlCheck>;
  };
  modpack?: ReadinessModpack;
  minecraftRuntime?: { reachable?: boolean; host?: string; port?: number; latencyMs?: number | null; error?: string };
  vantorBridge?: { reachable?: boolean; configured?: boolean; httpStatus?: number; baseUrl?: string; error?: string };
  checks?: Record<string, string>;
  nextActions?: string[];
}

export interface Metrics {
  totalRequests?: number;
  totalErrors?: number;
  errorRate?: number;
  avgResponseMs?: number;
  activeAuthFlows?: number;
  startedAt?: string;
  routes?: { path?: string; count?: number; avgMs?: number; errors?: number }[];
  recentErrors?: { path?: string; statusCode?: number; timestamp?: string }[];
}
