// The world the home page's tests render it in: the backend's four answers, the host with the
// machine's information and no running game, and the signed-in state.
import { json, stubFetch } from '../../api/testing/fetchStub';
import { useAuthStore } from '../../auth/authStore';
import { hostHandlers, manifestFixture, manifestReply, steve } from '../../launch/testing/launchFixture';
import type { AuthState, ModpackManifest, UpdateCheckResult } from '../../native';
import type { Handler } from '../../native/testing/fakeHost';
import { installFakeHost } from '../../native/testing/installFakeHost';

export interface HomeWorld {
  manifest?: ModpackManifest | null; // null: the backend refuses the manifest
  handlers?: Record<string, Handler>;
  auth?: AuthState;
  update?: UpdateCheckResult;
  releaseVersion?: string; // the latest release the backend lists
}

const ok = (data: unknown) => json(200, { success: true, data });

export function setUpHomeWorld({
  manifest = manifestFixture(),
  handlers = {},
  auth = steve,
  update = { available: false, size: 0, critical: false },
  releaseVersion = '2.0.10',
}: HomeWorld = {}) {
  const reply = manifest ? manifestReply(manifest) : null;
  const release = {
    version: releaseVersion,
    url: 'u',
    changelog: '',
    publishedAt: '2026-12-01T10:00:00Z',
    size: 1,
    sha256: 'x',
    platforms: [],
    critical: false,
    platformBuilds: {},
  };
  stubFetch((r) => {
    const path = new URL(r.url).pathname;
    if (path === '/api/manifest') return reply ? new Response(reply.body, { status: 200 }) : 'refuse';
    if (path === '/api/news') return ok([]);
    if (path === '/api/updates') return ok(release);
    if (path === '/api/status') return ok({ online: true, ping: 21, players: { online: 2, max: 40 } });
    return 'refuse';
  });
  const host = installFakeHost({
    handlers: hostHandlers({
      get_detailed_system_info: () => ({
        totalRamMb: 16384,
        availableRamMb: 8192,
        usedRamMb: 0,
        cpuCores: 8,
        cpuName: 'Ryzen',
        osName: 'Linux',
        osArch: 'x64',
      }),
      check_for_update: () => update,
      is_minecraft_running: () => false,
      load_cached_signed_manifest: () => {
        throw new Error('Aucun manifest en cache');
      },
      ...handlers,
    }),
  });
  useAuthStore.setState({ initialized: true, state: { ...auth }, accounts: [] });
  return host;
}
