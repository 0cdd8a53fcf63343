/*
 * Runs a sync's download phase: it tries the bundle, drops the jobs that one served, then fetches
 * the others file by file into the staging folder. A bundle that yields nothing is no error here,
 * as its jobs simply stay in the list.
 */
#include "sync/modpack_sync/transfer_task.hpp"

#include <fmt/format.h>

#include <utility>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/os_error.hpp"
#include "net/transfer/transfer_client.hpp"
#include "sync/paths/path_guards.hpp"

namespace orvex::modpack_sync {

namespace fs = std::filesystem;

std::expected<void, std::string> run_transfer_task(TransferInput input, const TransferSettings& settings) {
  // One client for the bundle and every file: one pool of warm handles for the whole sync.
  TransferClient client = transfer::build_transfer_client(settings.http_test);
  // The client is still an unopened result here; a failed build only ends the run at the
  // unwrapping below.
  if (auto served = fetch_bundle(input, settings, client)) {
    input.jobs.drop_served(served->served_paths);
    log::info(log::kCommandsTarget, "Bundle: {} fichier(s)/{} octets servis, {} fichier(s) restants en per-file.",
              served->served_paths.size(), served->served_bytes, input.jobs.size());
  }

  // Both semaphores live in this frame and are lent by reference, so the file tasks must end
  // before this function returns.
  runtime::Semaphore small(kSmallFilePermits);
  runtime::Semaphore large(kLargeFilePermits);
  auto shared_client = ORVEX_TRY(std::move(client));
  std::error_code ec;
  // Resolved once for all files. The folder must already exist, even when the bundle left no job.
  const fs::path staging_root = fs::canonical(input.staging_dir, ec);
  if (ec) {
    return std::unexpected(fmt::format("Dossier racine inaccessible: {} ({})", input.staging_dir.string(),
                                       platform::os_error_text(ec)));
  }
  const transfer::FetchContext context{std::move(shared_client), transfer::transfer_guard(), settings.pause,
                                       settings.stop};
  return run_file_downloads(std::move(input.jobs), small, large, context, paths::ResolvedRoot(staging_root),
                            input.progress);
}

}  // namespace orvex::modpack_sync
