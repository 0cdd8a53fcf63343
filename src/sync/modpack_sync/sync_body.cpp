#include "sync/modpack_sync/sync_body.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <span>
#include <stop_token>
#include <thread>
#include <vector>
#include <unordered_map>
#include <utility>

#include "base/error/try.hpp"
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
#include "sync/staging/recover_apply.hpp"
#include "sync/staging/staging_guard.hpp"
#include "sync/staging/verify_staged.hpp"
#include "sync/verify/local_install_record.hpp"
#include "sync/verify/manifest_paths.hpp"
#include "sync/verify/platform_files.hpp"
#include "sync/verify/record_set_aside.hpp"
#include "sync/verify/removals.hpp"
#include "sync/verify/verify_installation.hpp"

namespace orvex::modpack_sync {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kProgressCapacity = 256;
// The download events' limit: one per 100 ms.
constexpr auto kProgressTurn = std::chrono::milliseconds(100);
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

// One run's fixed parts: who asked, for what, and the install root every step works on (the
// canonical path the confinement answered).
struct SyncRun {
  const SyncServices& services;
  const records::SyncRequest& request;
  bool force_full;
  fs::path root;
  const records::ModpackManifest& manifest;
};

// What the plan left to do, and what the last steps need from the verification. No file entry is
// copied: the manifest keeps only this platform's files, which are rearranged so that the planned
// ones come first (in platform-file order), and put back in manifest order before the last
// verification and the install record.
struct SyncPlan {
  std::vector<records::ManifestFile>& files;  // the manifest's: the planned ones first until restored
  std::vector<std::uint32_t> positions;      // each entry's place in platform-file order; empty once restored
  std::optional<Delta> delta;
  std::size_t planned_count = 0;
  std::uint32_t skipped = 0;

  std::span<const records::ManifestFile> planned() const { return std::span(files).first(planned_count); }

  // The planned entries to the front, the others behind them, each group in its order.
  void take_planned_first(const std::vector<bool>& mask) {
    if (std::ranges::all_of(mask, std::identity{}) || std::ranges::none_of(mask, std::identity{})) {
      planned_count = mask.empty() || mask.front() ? files.size() : 0;
      return;
    }
    positions.reserve(files.size());
    for (bool want : {true, false}) {
      for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == want) positions.push_back(static_cast<std::uint32_t>(i));
      }
    }
    planned_count = static_cast<std::size_t>(std::ranges::count(mask, true));
    std::vector<records::ManifestFile> arranged;
    arranged.reserve(files.size());
    for (std::uint32_t from : positions) arranged.push_back(std::move(files[from]));
    files.swap(arranged);
  }

  void restore_order() {
    if (positions.empty()) return;
    std::vector<records::ManifestFile> original(files.size());
    for (std::size_t j = 0; j < files.size(); ++j) original[positions[j]] = std::move(files[j]);
    files.swap(original);
    positions = {};
  }
};

// Steps 2 and 3: this run's flag, then no game running. The lock is the caller's.
std::expected<SyncFlagGuard, std::string> pass_gate(const SyncServices& services) {
  auto flag = ORVEX_TRY(acquire_sync_flag(services.sync_in_progress));
  std::optional<std::uint32_t> tracked;
  {
    auto guard = services.running_pid->lock();
    if (!guard) return std::unexpected(std::string(runtime::kStateLockPoisoned));
    tracked = **guard;
  }
  if (is_pid_alive(tracked)) return std::unexpected(std::string(kGameStillRunning));
  if (services.check_session_lock) {
    if (auto running = services.check_session_lock(); running && *running) {
      return std::unexpected(std::string(kGameStillRunning));
    }
  }
  return flag;
}

// Step 4: the install root, confined to the allowed roots and made when missing.
std::expected<fs::path, std::string> prepare_install_root(const SyncServices& services,
                                                          const records::SyncRequest& request) {
  auto root = ORVEX_TRY(paths::confine_to_allowed_roots(
      services.allowed_roots ? services.allowed_roots() : paths::AllowedRoots{}, request.installPath, false));
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  return root;
}

// Steps 5 to 7: the signed manifest, its anti-replay floor, and the cached copy.
std::expected<modpack_state::SignedManifest, std::string> check_manifest(const SyncServices& services,
                                                                         const records::SyncRequest& request) {
  auto signed_manifest = ORVEX_TRY(modpack_state::require_signed_manifest(request.manifestRaw));
  // The request holds the same text for the whole run: the gate's copy goes before the cached
  // write reads it through once more, so that a large manifest is not held three times.
  std::string().swap(signed_manifest.raw);
  const records::ModpackManifest& manifest = signed_manifest.manifest;
  const platform::EnvLookup env = services.hooks.env ? services.hooks.env : platform::process_env();
  ORVEX_TRY(modpack_state::check_modpack_floor(services.data_dir, manifest.slug, manifest.version, env));
  ORVEX_TRY(modpack_state::write_cached_signed_manifest(services.data_dir, request.platform, *request.manifestRaw));
  return signed_manifest;
}

// Steps 9 to 13: what is installed, the delta, the plan, its totals and the first download-phase event.
std::expected<void, std::string> verify_and_plan(const SyncRun& run, SyncPlan& plan, SyncProgress& progress) {
  const SyncServices& services = run.services;
  const records::SyncRequest& request = run.request;
  const auto report = ORVEX_TRY(verify::verify_installation(
      run.manifest, run.root, request.platform, !run.force_full, [&](std::uint64_t done, std::uint64_t to_do) {
        if (auto event = progress.verifying(done, to_do)) (void)emit_download_progress(services.emit, *event);
      }));

  if (!run.force_full && request.deltaUpdates) {
    const auto& client = services.hooks.http_test ? http::make_shared_client(services.hooks.http_test) : http::http_client();
    plan.delta = request_delta(*client, run.manifest.baseUrl, read_install_manifest_version(run.root), request.platform);
  }

  plan.take_planned_first(planned_mask({.force_full = run.force_full,
                                        .delta_updates = request.deltaUpdates,
                                        .platform_files = plan.files,
                                        .report = &report,
                                        .delta = &plan.delta}));
  for (const auto& file : plan.planned()) {
    if (text::trim_unicode_whitespace(file.sha256).empty()) {
      return std::unexpected(
          fmt::format("Manifeste invalide : SHA-256 absent pour {} — synchronisation refusée.", file.path));
    }
  }

  std::uint64_t total_bytes = 0;
  for (const auto& file : plan.planned()) total_bytes += file.size;
  const std::size_t listed = plan.files.size();
  plan.skipped = clamp_u32(listed > plan.planned_count ? listed - plan.planned_count : 0);
  // The progress table names the planned entries by their own paths, which stay in place until
  // the transfer is applied.
  progress.planned(plan.skipped, total_bytes, plan.planned());
  ORVEX_TRY(emit_download_progress(services.emit, progress.first_event()));
  return {};
}

// The transfer into `staging_dir`, its progress turned into events here meanwhile. A failure of the
// transfer itself is also told to the page.
std::expected<void, std::string> transfer_to_staging(const SyncRun& run, TransferJobs jobs,
                                                     const fs::path& staging_dir, SyncProgress& progress) {
  const SyncServices& services = run.services;
  // Whatever way this leaves, the transfer has been stopped and waited for.
  RunningTransfer transfer;
  auto [sender, receiver] = runtime::channel<records::TransferProgress>(kProgressCapacity);
  transfer.receiver.emplace(std::move(receiver));
  std::optional<std::string> from_version;
  if (!run.force_full) from_version = read_install_manifest_version(run.root);

  TransferSettings settings{services.hooks.http_test, services.hooks.pause, transfer.stop.get_token()};
  TransferInput input{std::move(jobs), run.manifest.baseUrl, run.request.platform, staging_dir,
                      std::move(from_version), std::move(sender)};
  progress.transfer_started();
  transfer.task = runtime::spawn([input = std::move(input), settings = std::move(settings)]() mutable {
    return run_transfer_task(std::move(input), settings);
  });

  // The messages are taken once a turn of the events' limit, not one by one: the body is woken when
  // the turn comes, when half the channel is full, or when the transfer ends.
  std::vector<records::TransferProgress> batch;
  batch.reserve(kProgressCapacity);
  auto turn = std::chrono::steady_clock::now();
  while (transfer.receiver->recv_batch(batch, turn + kProgressTurn, kProgressCapacity / 2)) {
    for (std::size_t k = 0; k + 1 < batch.size(); ++k) progress.count(batch[k]);
    if (auto event = progress.downloading(batch.back())) {
      ORVEX_TRY(emit_download_progress(services.emit, *event));
      turn = std::chrono::steady_clock::now();
    }
    batch.clear();
  }
  auto outcome = transfer.join();
  if (!outcome) return std::unexpected(fmt::format("Panic dans le telechargement: {}", outcome.error()));
  if (!*outcome) {
    (void)emit_launcher_error(services.emit, outcome->error());
    return std::unexpected(std::move(outcome->error()));
  }
  return {};
}

// Step 14: the planned files fetched into a staging folder, checked there, then applied with a
// backup. The staging folder goes on every way out.
std::expected<void, std::string> stage_and_apply(const SyncRun& run, std::span<const records::ManifestFile> planned,
                                                 SyncProgress& progress) {
  // Every URL is checked before anything is fetched; each job is made only when its file starts.
  ORVEX_TRY(check_download_urls(run.manifest, planned));
  auto staging = ORVEX_TRY(staging::prepare_staging_dir(run.root));
  // The transfer has ended before the staging guard can go.
  ORVEX_TRY(transfer_to_staging(run, TransferJobs(run.manifest.baseUrl, planned), staging.staging_dir(), progress));
  ORVEX_TRY(staging::verify_staged_in_parallel(staging.staging_dir(), planned));
  ORVEX_TRY(emit_download_progress(run.services.emit, progress.applying()));
  ORVEX_TRY(staging::apply_staged_files(run.root, staging.staging_dir(), planned));
  progress.transfer_applied();
  staging.remove_now();
  return {};
}

// Steps 15 to 20: every platform file hashed again, the removals, the local record, the last two
// events and the answer.
std::expected<records::SyncResult, std::string> finish_sync(const SyncRun& run, const SyncPlan& plan,
                                                            SyncProgress& progress) {
  const SyncServices& services = run.services;
  const auto after = ORVEX_TRY(verify::verify_installation(run.manifest, run.root, run.request.platform, false));
  if (!after.valid) {
    return std::unexpected(fmt::format("Synchronisation terminée mais l’installation reste invalide: {} manquant(s), {} corrompu(s).",
                                       after.missing.size(), after.corrupted.size()));
  }

  std::size_t removed = 0;
  if (!run.force_full && run.request.deltaUpdates) {
    // Only the removals need the path set: it is made here, not held through the transfer.
    const verify::ManifestPathSet platform_paths = verify::collect_manifest_paths(plan.files);
    removed = ORVEX_TRY(verify::remove_stale_files(run.root, platform_paths));
    if (plan.delta) removed += ORVEX_TRY(verify::remove_delta_removed_files(run.root, plan.delta->removed, platform_paths));
  }

  const fs::path record = verify::local_install_record_path(run.root);
  ORVEX_TRY(verify::write_local_install_manifest(record, run.manifest, run.root, plan.files));

  ORVEX_TRY(emit_download_progress(services.emit, progress.completed()));
  ORVEX_TRY(emit_download_complete(services.emit));

  records::SyncResult result;
  result.installedPath = text::lossy_path_text(run.root);
  result.downloadedFiles = clamp_u32(plan.planned_count);
  result.skippedFiles = plan.skipped;
  result.removedFiles = clamp_u32(removed);
  result.manifestPath = text::lossy_path_text(record);
  return result;
}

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
  // A second sync waits here for the first, then runs in full. The flag goes back to false before
  // the lock is released.
  runtime::SyncLockGuard lock = services.sync_lock->lock();
  const SyncFlagGuard flag = ORVEX_TRY(pass_gate(services));
  const fs::path root = ORVEX_TRY(prepare_install_root(services, request));
  staging::recover_interrupted_applies(root);
  modpack_state::SignedManifest signed_manifest = ORVEX_TRY(check_manifest(services, request));
  // A record that cannot be read would stop every sync and repair of this root: it goes aside, and
  // this run goes on as over an install without one.
  ORVEX_TRY(verify::set_aside_unreadable_record(root));
  // Every step below works on this platform's files only: the others go now.
  std::erase_if(signed_manifest.manifest.files,
                [&](const records::ManifestFile& file) { return !verify::file_belongs_to(file, request.platform); });
  const SyncRun run{services, request, force_full, root, signed_manifest.manifest};

  SyncProgress progress(clamp_u32(signed_manifest.manifest.files.size()), services.hooks.now);
  SyncPlan plan{.files = signed_manifest.manifest.files};
  ORVEX_TRY(verify_and_plan(run, plan, progress));
  if (plan.planned_count > 0) ORVEX_TRY(stage_and_apply(run, plan.planned(), progress));
  plan.restore_order();
  return finish_sync(run, plan, progress);
}

}  // namespace orvex::modpack_sync
