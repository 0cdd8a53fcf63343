#include "sync/modpack_sync/transfer_task.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <utility>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/runtime/thread_pool.hpp"
#include "base/text/unicode_trim.hpp"
#include "net/http/status_text.hpp"
#include "net/transfer/transfer_client.hpp"
#include "net/transfer/url_text.hpp"
#include "net/trust/allowed_hosts.hpp"
#include "net/trust/url_parser.hpp"
#include "sync/bundle/extract_bundle.hpp"
#include "sync/paths/path_guards.hpp"
#include "base/platform/remove_quietly.hpp"

namespace orvex::modpack_sync {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBundleFileName = ".orvex-bundle.tar.gz.tmp";
using FileResult = std::expected<void, std::string>;

std::optional<std::uint64_t> declared_length(const http::HttpResponseHead& head) {
  auto value = head.headers.get("Content-Length");
  if (!value) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return n;
}

std::expected<void, int> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::string bundle_url(const TransferInput& input) {
  return fmt::format("{}/api/manifest/bundle?from={}&platform={}", trust::origin_text(input.base_url),
                     transfer::percent_encode_query(*input.from_version), transfer::percent_encode_query(input.platform));
}

// Why the download of the bundle fell back; logged once the request is over.
struct BundleStop {
  log::Level level;
  std::string line;
};

// Streams the bundle into `file`; none when it is whole on disk, else the line to log.
std::optional<BundleStop> download_bundle(const http::HttpClient& client, const std::string& url, const fs::path& file,
                                          std::uint64_t& received, std::stop_token stop) {
  std::optional<BundleStop> verdict;
  platform::UniqueFd fd;
  bool head_seen = false;
  bool file_created = false;

  http::HttpRequest request;
  request.url = url;
  request.guard = transfer::transfer_guard();
  request.stop = stop;
  http::StreamHandler handler{
      .on_head =
          [&](const http::HttpResponseHead& head) {
            head_seen = true;
            if (head.status == 204) {
              verdict = BundleStop{log::Level::Info, "Bundle 204 (delta vide) — fallback per-file."};
              return false;
            }
            if (head.status == 404) {
              verdict = BundleStop{log::Level::Info, "Bundle 404 — fallback per-file (fail-soft)."};
              return false;
            }
            if (head.status < 200 || head.status > 299) {
              verdict = BundleStop{log::Level::Warn, fmt::format("Bundle HTTP {} — fallback per-file (fail-soft).",
                                                                 http::status_text(head.status))};
              return false;
            }
            if (auto length = declared_length(head); length && *length > kBundleCap) {
              verdict = BundleStop{log::Level::Warn, fmt::format("Bundle trop gros ({} octets > cap {}) — fallback per-file.",
                                                                 *length, kBundleCap)};
              return false;
            }
            fd = platform::UniqueFd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
            if (!fd) {
              verdict = BundleStop{log::Level::Warn,
                                   fmt::format("Bundle: création du fichier temporaire impossible — fallback: {}",
                                               platform::os_error_text(errno))};
              return false;
            }
            file_created = true;
            return true;
          },
      .on_chunk =
          [&](std::string_view frame) {
            received += frame.size();
            if (received > kBundleCap) {
              verdict = BundleStop{log::Level::Warn,
                                   fmt::format("Bundle: cap {} octets dépassé en cours de flux — fallback per-file.",
                                               kBundleCap)};
              return false;
            }
            if (auto ok = write_all(fd.get(), frame); !ok) {
              verdict = BundleStop{log::Level::Warn, fmt::format("Bundle: écriture temporaire échouée — fallback per-file: {}",
                                                                 platform::os_error_text(ok.error()))};
              return false;
            }
            return true;
          },
  };
  auto head = client.stream(request, handler);
  if (!verdict && !head) {
    verdict = head_seen ? BundleStop{log::Level::Warn, fmt::format("Bundle: flux interrompu — fallback per-file: {}",
                                                                   head.error().message)}
                        : BundleStop{log::Level::Warn, fmt::format("Bundle indisponible (réseau) — fallback per-file: {}",
                                                                   head.error().message)};
  }
  if (!verdict && fd && ::close(fd.release()) != 0) {
    verdict = BundleStop{log::Level::Warn,
                         fmt::format("Bundle: flush temporaire échoué — fallback per-file: {}", platform::os_error_text(errno))};
  }
  if (verdict && file_created) {
    fd.reset();
    platform::remove_quietly(file);
  }
  return verdict;
}

}  // namespace

std::optional<bundle::BundleOutcome> fetch_bundle(const TransferInput& input, const TransferSettings& settings) {
  if (!input.from_version || text::trim_unicode_whitespace(*input.from_version).empty() || input.jobs.empty()) {
    return std::nullopt;
  }
  bundle::WantedMap wanted;
  for (const auto& job : input.jobs) wanted[job.path] = bundle::WantedFile{job.size, job.sha256};
  const std::string url = bundle_url(input);

  if (!trust::is_trusted_launcher_url(url)) {
    log::warn(log::kTransferTarget, "Bundle refusé (hôte hors whitelist): {}", url);
    return std::nullopt;
  }
  auto client = transfer::build_transfer_client(settings.http_test);
  if (!client) {
    log::warn(log::kTransferTarget, "Bundle: client HTTP indisponible — fallback per-file: {}", client.error());
    return std::nullopt;
  }
  const fs::path file = input.staging_dir / kBundleFileName;
  std::uint64_t received = 0;
  if (auto stop = download_bundle(**client, url, file, received, settings.stop)) {
    if (stop->level == log::Level::Info) {
      log::info(log::kTransferTarget, "{}", stop->line);
    } else {
      log::warn(log::kTransferTarget, "{}", stop->line);
    }
    return std::nullopt;
  }
  log::info(log::kTransferTarget, "Bundle téléchargé: {} octets compressés — extraction stricte.", received);

  auto extraction = runtime::spawn_blocking(
      [file, staging = input.staging_dir, wanted = std::move(wanted), progress = input.progress]() mutable {
        return bundle::extract_bundle_blocking(file, staging, wanted, std::move(progress));
      });
  auto outcome = extraction.join();
  platform::remove_quietly(file);
  if (!outcome) {
    log::warn(log::kTransferTarget, "Bundle: tâche d'extraction interrompue — fallback per-file: {}", outcome.error());
    return std::nullopt;
  }
  if (outcome->served_paths.empty()) {
    log::info(log::kTransferTarget, "Bundle: aucun fichier exploitable — fallback per-file complet.");
    return std::nullopt;
  }
  log::info(log::kTransferTarget, "Bundle: {} fichier(s) vérifié(s) et stagé(s) ({} octets).",
            outcome->served_paths.size(), outcome->served_bytes);
  return std::move(*outcome);
}

void retain_unserved_jobs(std::vector<transfer::DownloadJob>& jobs, const std::set<std::string>& served_paths) {
  std::erase_if(jobs, [&](const transfer::DownloadJob& job) { return served_paths.contains(job.path); });
}

FileResult download_file_task(const transfer::DownloadJob& job, runtime::SemaphorePermit permit,
                              const transfer::FetchContext& context, const paths::ResolvedRoot& staging_root,
                              const transfer::ProgressSender& progress) {
  auto held = std::move(permit);
  auto destination = paths::transfer_safe_join(staging_root, job.path);
  if (!destination) return std::unexpected(std::move(destination.error()));
  const fs::path parent = destination->parent_path();
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return std::unexpected(fmt::format("Creation dossier {}: {}", parent.string(), platform::os_error_text(ec)));
  return transfer::fetch_file(context, job, *destination, progress);
}

std::vector<FileResult> run_file_downloads(std::vector<transfer::DownloadJob> jobs, runtime::Semaphore& small,
                                           runtime::Semaphore& large, const transfer::FetchContext& context,
                                           const paths::ResolvedRoot& staging_root,
                                           const transfer::ProgressSender& progress) {
  using Handles = std::vector<std::pair<std::size_t, runtime::TaskHandle<FileResult>>>;
  auto shared_jobs = std::make_shared<const std::vector<transfer::DownloadJob>>(std::move(jobs));

  // One feeder per semaphore walks its jobs in job order and starts each once it holds a permit.
  auto feeder = [&](runtime::Semaphore& semaphore, bool large_files) {
    return runtime::spawn([&semaphore, large_files, shared_jobs, context, staging_root, progress]() {
      Handles started;
      for (std::size_t i = 0; i < shared_jobs->size(); ++i) {
        const auto& job = (*shared_jobs)[i];
        if ((job.size >= kLargeFileThreshold) != large_files) continue;
        runtime::SemaphorePermit permit = semaphore.acquire();
        if (context.stop.stop_requested()) break;
        started.emplace_back(i, runtime::spawn([job, permit = std::move(permit), context, staging_root,
                                                progress]() mutable {
                               return download_file_task(job, std::move(permit), context, staging_root, progress);
                             }));
      }
      return started;
    });
  };
  auto small_feeder = feeder(small, false);
  auto large_feeder = feeder(large, true);

  std::vector<std::optional<FileResult>> results(shared_jobs->size());
  std::optional<std::string> feeder_failure;
  for (auto* handle : {&small_feeder, &large_feeder}) {
    auto started = handle->join();
    if (!started) {
      feeder_failure = std::move(started.error());
      continue;
    }
    for (auto& [index, task] : *started) {
      auto outcome = task.join();
      if (!outcome) {
        results[index] = std::unexpected(fmt::format("Panic dans la tache: {}", outcome.error()));
      } else {
        results[index] = std::move(*outcome);
      }
    }
  }
  std::vector<FileResult> ordered;
  ordered.reserve(results.size());
  for (auto& result : results) {
    if (result) {
      ordered.push_back(std::move(*result));
    } else if (feeder_failure) {
      ordered.push_back(std::unexpected(fmt::format("Panic dans la tache: {}", *feeder_failure)));
    } else {
      ordered.push_back(std::unexpected(std::string("transfer stopped")));
    }
  }
  return ordered;
}

std::expected<void, std::string> run_transfer_task(TransferInput input, const TransferSettings& settings) {
  if (auto served = fetch_bundle(input, settings)) {
    retain_unserved_jobs(input.jobs, served->served_paths);
    log::info(log::kCommandsTarget, "Bundle: {} fichier(s)/{} octets servis, {} fichier(s) restants en per-file.",
              served->served_paths.size(), served->served_bytes, input.jobs.size());
  }

  runtime::Semaphore small(kSmallFilePermits);
  runtime::Semaphore large(kLargeFilePermits);
  auto client = transfer::build_transfer_client(settings.http_test);
  if (!client) return std::unexpected(std::move(client.error()));
  std::error_code ec;
  const fs::path staging_root = fs::canonical(input.staging_dir, ec);
  if (ec) {
    return std::unexpected(fmt::format("Dossier racine inaccessible: {} ({})", input.staging_dir.string(),
                                       platform::os_error_text(ec)));
  }
  const transfer::FetchContext context{std::move(*client), transfer::transfer_guard(), settings.pause, settings.stop};
  auto results = run_file_downloads(std::move(input.jobs), small, large, context, paths::ResolvedRoot(staging_root),
                                    input.progress);
  for (auto& result : results) {
    if (!result) return std::unexpected(std::move(result.error()));
  }
  return {};
}

}  // namespace orvex::modpack_sync
