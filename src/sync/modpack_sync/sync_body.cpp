#include "sync/modpack_sync/sync_body.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>
#include <unordered_map>
#include <utility>

#include "base/platform/os_error.hpp"
#include "base/platform/process_info.hpp"
#include "base/runtime/channel.hpp"
#include "base/runtime/thread_pool.hpp"
#include "base/text/path_text.hpp"
#include "base/text/unicode_trim.hpp"
#include "net/http/shared_client.hpp"
#include "sync/modpack_state/cached_signed_manifest.hpp"
#include "sync/modpack_state/modpack_floor.hpp"
#include "sync/modpack_state/signed_manifest_gate.hpp"
#include "sync/modpack_sync/download_plan.hpp"
#include "sync/modpack_sync/transfer_task.hpp"
#include "sync/paths/path_text.hpp"
#include "sync/staging/apply.hpp"
#include "sync/staging/staging_guard.hpp"
#include "sync/staging/verify_staged.hpp"
#include "sync/verify/local_install_record.hpp"
#include "sync/verify/manifest_paths.hpp"
#include "sync/verify/platform_files.hpp"
#include "sync/verify/removals.hpp"
#include "sync/verify/verify_installation.hpp"

namespace orvex::modpack_sync {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kProgressCapacity = 256;
using TransferOutcome = std::expected<void, std::string>;

std::uint32_t clamp_u32(std::size_t n) {
  return static_cast<std::uint32_t>(std::min<std::size_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// The transfer running beside the body. Whatever way the body leaves, the transfer is stopped and
// waited for here, file, chunk and extraction work included, before the staging folder, the flag
// and the lock go: nothing of this run may write into the next one's staging folder.
struct RunningTransfer {
  std::stop_source stop;
  std::optional<runtime::Receiver<records::TransferProgress>> receiver;
  runtime::TaskHandle<TransferOutcome> task;
  bool joined = false;

  RunningTransfer() = default;
  RunningTransfer(const RunningTransfer&) = delete;
  RunningTransfer& operator=(const RunningTransfer&) = delete;
  ~RunningTransfer() {
    if (joined) return;
    stop.request_stop();
    receiver.reset();  // senders waiting for room fail at once instead of waiting
    (void)task.join();
  }

  std::expected<TransferOutcome, std::string> join() {
    joined = true;
    return task.join();
  }
};

}  // namespace

std::expected<SyncFlagGuard, std::string> acquire_sync_flag(const std::shared_ptr<std::atomic<bool>>& flag) {
  bool expected = false;
  if (!flag->compare_exchange_strong(expected, true)) return std::unexpected(std::string(kSyncAlreadyRunning));
  return SyncFlagGuard(flag);
}

bool is_pid_alive(std::optional<std::uint32_t> pid) {
  if (!pid || *pid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return false;
  return platform::process_alive(static_cast<pid_t>(*pid));
}

std::expected<records::SyncResult, std::string> run_modpack_sync(const SyncServices& services,
                                                                 const records::SyncRequest& request, bool force_full) {
  // 1. Lock: a second sync waits here for the first, then runs in full.
  runtime::SyncLockGuard lock = services.sync_lock->lock();
  // 2. Flag.
  auto flag = acquire_sync_flag(services.sync_in_progress);
  if (!flag) return std::unexpected(std::move(flag.error()));

  // 3. Running game.
  std::optional<std::uint32_t> tracked;
  {
    auto guard = services.running_pid->lock();
    if (!guard) return std::unexpected(std::string("State lock poisoned"));
    tracked = **guard;
  }
  if (is_pid_alive(tracked)) return std::unexpected(std::string(kGameStillRunning));
  if (services.check_session_lock) {
    if (auto running = services.check_session_lock(); running && *running) {
      return std::unexpected(std::string(kGameStillRunning));
    }
  }

  // 4. Install root.
  auto root = paths::confine_to_allowed_roots(services.allowed_roots ? services.allowed_roots() : paths::AllowedRoots{},
                                              request.installPath, false);
  if (!root) return std::unexpected(std::move(root.error()));
  {
    std::error_code ec;
    fs::create_directories(*root, ec);
    if (ec) return std::unexpected(platform::os_error_text(ec));
  }

  // 5 to 7. Signed manifest, floor, cached manifest.
  auto signed_manifest = modpack_state::require_signed_manifest(request.manifestRaw);
  if (!signed_manifest) return std::unexpected(std::move(signed_manifest.error()));
  const records::ModpackManifest& manifest = signed_manifest->manifest;
  const platform::EnvLookup env = services.hooks.env ? services.hooks.env : platform::process_env();
  if (auto floor = modpack_state::check_modpack_floor(services.data_dir, manifest.slug, manifest.version, env); !floor) {
    return std::unexpected(std::move(floor.error()));
  }
  if (auto cached = modpack_state::write_cached_signed_manifest(services.data_dir, request.platform, signed_manifest->raw);
      !cached) {
    return std::unexpected(std::move(cached.error()));
  }

  // 8. Platform files.
  const auto files = verify::platform_files(manifest, request.platform);
  const auto platform_paths = verify::collect_manifest_paths(files);
  SyncProgress progress(clamp_u32(files.size()), services.hooks.now);

  // 9. Verification, read in the request's form of the path.
  const fs::path request_root(request.installPath);
  auto report = verify::verify_installation(manifest, request_root, request.platform, !force_full,
                                            [&](std::uint64_t done, std::uint64_t to_do) {
                                              if (auto event = progress.verifying(done, to_do)) {
                                                (void)emit_download_progress(services.emit, *event);
                                              }
                                            });
  if (!report) return std::unexpected(std::move(report.error()));

  // 10. Delta.
  std::optional<Delta> delta;
  if (!force_full && request.deltaUpdates) {
    const auto& client = services.hooks.http_test ? http::make_shared_client(services.hooks.http_test) : http::http_client();
    delta = request_delta(*client, manifest.baseUrl, read_install_manifest_version(*root), request.platform);
  }

  // 11. Plan.
  const auto planned = plan_downloads({.force_full = force_full,
                                       .delta_updates = request.deltaUpdates,
                                       .platform_files = files,
                                       .report = &*report,
                                       .delta = &delta});
  for (const auto& file : planned) {
    if (text::trim_unicode_whitespace(file.sha256).empty()) {
      return std::unexpected(
          fmt::format("Manifeste invalide : SHA-256 absent pour {} — synchronisation refusée.", file.path));
    }
  }

  // 12 and 13. Totals and the first download-phase event.
  std::uint64_t total_bytes = 0;
  std::unordered_map<std::string, std::uint64_t> expected_sizes;
  for (const auto& file : planned) {
    total_bytes += file.size;
    expected_sizes[paths::normalize_separators(file.path)] = file.size;
  }
  const std::uint32_t skipped = clamp_u32(files.size() > planned.size() ? files.size() - planned.size() : 0);
  progress.planned(skipped, total_bytes, std::move(expected_sizes), clamp_u32(planned.size()));
  if (auto sent = emit_download_progress(services.emit, progress.first_event()); !sent) {
    return std::unexpected(std::move(sent.error()));
  }

  // 14. Transfer.
  if (!planned.empty()) {
    auto jobs = resolve_download_jobs(manifest, planned);
    if (!jobs) return std::unexpected(std::move(jobs.error()));
    auto staging = staging::prepare_staging_dir(*root);
    if (!staging) return std::unexpected(std::move(staging.error()));
    {
      // Declared after the staging guard, so it is stopped and waited for before the guard goes.
      RunningTransfer transfer;
      auto [sender, receiver] = runtime::channel<records::TransferProgress>(kProgressCapacity);
      transfer.receiver.emplace(std::move(receiver));
      std::optional<std::string> from_version;
      if (!force_full) from_version = read_install_manifest_version(*root);

      TransferSettings settings{services.hooks.http_test, services.hooks.pause, transfer.stop.get_token()};
      TransferInput input{std::move(*jobs), manifest.baseUrl, request.platform, staging->staging_dir(),
                          std::move(from_version), std::move(sender)};
      progress.transfer_started();
      transfer.task = runtime::spawn([input = std::move(input), settings = std::move(settings)]() mutable {
        return run_transfer_task(std::move(input), settings);
      });

      while (auto message = transfer.receiver->recv()) {
        if (auto event = progress.downloading(*message)) {
          if (auto sent = emit_download_progress(services.emit, *event); !sent) {
            return std::unexpected(std::move(sent.error()));
          }
        }
      }
      auto outcome = transfer.join();
      if (!outcome) return std::unexpected(fmt::format("Panic dans le telechargement: {}", outcome.error()));
      if (!*outcome) {
        (void)emit_launcher_error(services.emit, outcome->error());
        return std::unexpected(std::move(outcome->error()));
      }
    }
    if (auto staged = staging::verify_staged_in_parallel(staging->staging_dir(), planned); !staged) {
      return std::unexpected(std::move(staged.error()));
    }
    if (auto sent = emit_download_progress(services.emit, progress.applying()); !sent) {
      return std::unexpected(std::move(sent.error()));
    }
    if (auto applied = staging::apply_staged_files(*root, staging->staging_dir(), planned); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
    staging = std::unexpected(std::string());  // removes the staging base now
  }

  // 15. Post-check: every platform file hashed again, no events.
  auto after = verify::verify_installation(manifest, request_root, request.platform, false);
  if (!after) return std::unexpected(std::move(after.error()));
  if (!after->valid) {
    return std::unexpected(fmt::format("Synchronisation terminée mais l’installation reste invalide: {} manquant(s), {} corrompu(s).",
                                       after->missing.size(), after->corrupted.size()));
  }

  // 16. Removals.
  std::size_t removed = 0;
  if (!force_full && request.deltaUpdates) {
    auto stale = verify::remove_stale_files(*root, platform_paths);
    if (!stale) return std::unexpected(std::move(stale.error()));
    removed = *stale;
    if (delta) {
      auto gone = verify::remove_delta_removed_files(*root, delta->removed, platform_paths);
      if (!gone) return std::unexpected(std::move(gone.error()));
      removed += *gone;
    }
  }

  // 17. Local record.
  const fs::path record = verify::local_install_record_path(*root);
  if (auto written = verify::write_local_install_manifest(record, manifest, *root, files); !written) {
    return std::unexpected(std::move(written.error()));
  }

  // 18 and 19. Completed, then download_complete.
  if (auto sent = emit_download_progress(services.emit, progress.completed()); !sent) {
    return std::unexpected(std::move(sent.error()));
  }
  if (auto sent = emit_download_complete(services.emit); !sent) return std::unexpected(std::move(sent.error()));

  // 20. The answer; the flag goes back to false before the lock is released.
  records::SyncResult result;
  result.installedPath = text::lossy_path_text(*root);
  result.downloadedFiles = clamp_u32(planned.size());
  result.skippedFiles = skipped;
  result.removedFiles = clamp_u32(removed);
  result.manifestPath = text::lossy_path_text(record);
  return result;
}

}  // namespace orvex::modpack_sync
