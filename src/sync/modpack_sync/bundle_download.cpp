/*
 * Tries to serve a whole delta from one compressed archive. fetch_bundle turns the jobs into a map
 * of wanted files, checks the address and the client, streams the archive into the staging folder,
 * has a pool task extract it, then deletes it whatever the extraction gave. A step that fails ends
 * in none, which means one download per file. A bundle may serve only part of what was wanted;
 * retain_unserved_jobs then takes the served paths out of the job list so that the rest can be
 * fetched singly.
 */
#include "sync/modpack_sync/bundle_download.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <utility>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/remove_quietly.hpp"
#include "base/runtime/thread_pool.hpp"
#include "base/text/unicode_trim.hpp"
#include "net/http/status_text.hpp"
#include "net/transfer/stream_to_file.hpp"
#include "net/transfer/transfer_client.hpp"
#include "net/transfer/url_text.hpp"
#include "net/trust/url_parser.hpp"
#include "net/trust/allowed_hosts.hpp"
#include "sync/bundle/extract_bundle.hpp"
#include "sync/modpack_sync/transfer_task.hpp"

namespace orvex::modpack_sync {

namespace fs = std::filesystem;

namespace {

constexpr const char* kBundleFileName = ".orvex-bundle.tar.gz.tmp";

// Reads from_version without a test; fetch_bundle has already turned away a missing or blank one.
std::string bundle_url(const TransferInput& input) {
  return fmt::format("{}/api/manifest/bundle?from={}&platform={}", trust::origin_text(input.base_url),
                     transfer::percent_encode_query(*input.from_version), transfer::percent_encode_query(input.platform));
}

// Why the download of the bundle fell back; logged once the request is over.
struct BundleStop {
  log::Level level;
  std::string line;
};

BundleStop warn(std::string line) { return {log::Level::Warn, std::move(line)}; }

// A bundle answer other than 2xx, or one announcing more than the cap: the line to log.
std::optional<BundleStop> refuse_head(const http::HttpResponseHead& head) {
  // 204 lies inside the 2xx range, so it has to be caught before the range test, or an answer with
  // no body would be streamed as an archive.
  if (head.status == 204) return BundleStop{log::Level::Info, "Bundle 204 (delta vide) — fallback per-file."};
  if (head.status == 404) return BundleStop{log::Level::Info, "Bundle 404 — fallback per-file (fail-soft)."};
  if (head.status < 200 || head.status > 299) {
    return warn(fmt::format("Bundle HTTP {} — fallback per-file (fail-soft).", http::status_text(head.status)));
  }
  return std::nullopt;
}

BundleStop fallback_line(const transfer::StreamFailure& failure, std::uint64_t cap) {
  using Kind = transfer::StreamFailure::Kind;
  const std::string os = platform::os_error_text(failure.os_error);
  switch (failure.kind) {
    case Kind::too_large:
      // A failure that carries an announced size quotes it beside the cap; without one, the cap
      // was passed while data was arriving.
      if (failure.announced) {
        return warn(fmt::format("Bundle trop gros ({} octets > cap {}) — fallback per-file.", *failure.announced, cap));
      }
      return warn(fmt::format("Bundle: cap {} octets dépassé en cours de flux — fallback per-file.", cap));
    case Kind::folder:
    case Kind::open:
      return warn(fmt::format("Bundle: création du fichier temporaire impossible — fallback: {}", os));
    case Kind::write:
      return warn(fmt::format("Bundle: écriture temporaire échouée — fallback per-file: {}", os));
    case Kind::flush:
      return warn(fmt::format("Bundle: flush temporaire échoué — fallback per-file: {}", os));
    // No file error to report, so the line comes from the transport message below; head_seen then
    // tells a stream cut after the answer began from a request that got no answer.
    case Kind::refused:
    case Kind::transport:
      break;
  }
  if (failure.head_seen) {
    return warn(fmt::format("Bundle: flux interrompu — fallback per-file: {}", failure.transport.message));
  }
  return warn(fmt::format("Bundle indisponible (réseau) — fallback per-file: {}", failure.transport.message));
}

void log_stop(const BundleStop& stop) {
  if (stop.level == log::Level::Info) {
    log::info(log::kTransferTarget, "{}", stop.line);
  } else {
    log::warn(log::kTransferTarget, "{}", stop.line);
  }
}

// Streams the bundle into `file`: the compressed size when it is whole on disk, else the line to
// log (and no file left).
std::expected<std::uint64_t, BundleStop> download_bundle(const http::HttpClient& client, const std::string& url,
                                                         const fs::path& file, const TransferSettings& settings) {
  // Kept outside the callback because check_head can hand back only text, and the log level would
  // be lost: a 404 is logged as information, a 500 as a warning.
  std::optional<BundleStop> refused;
  transfer::StreamOptions options{.guard = transfer::transfer_guard(), .stop = settings.stop, .cap = settings.bundle_cap};
  options.check_head = [&](const http::HttpResponseHead& head) -> std::optional<std::string> {
    refused = refuse_head(head);
    if (refused) return refused->line;
    return std::nullopt;
  };
  auto done = transfer::stream_to_file(client, url, file, options);
  if (done) return done->written;
  // Tested before the stream's own error: a refused head also ends the stream, and its precise
  // line would otherwise give way to a generic transport one.
  if (refused) return std::unexpected(std::move(*refused));
  return std::unexpected(fallback_line(done.error(), settings.bundle_cap));
}

}  // namespace

std::optional<bundle::BundleOutcome> fetch_bundle(const TransferInput& input, const TransferSettings& settings,
                                                  const TransferClient& client) {
  if (!input.from_version || text::trim_unicode_whitespace(*input.from_version).empty() || input.jobs.empty()) {
    return std::nullopt;
  }
  bundle::WantedMap wanted;
  // The map owns its keys and hashes, as it is moved into the extraction task. A path listed twice
  // keeps the last size and hash.
  input.jobs.for_each([&](std::string path, std::uint64_t size, std::string_view sha256) {
    wanted[std::move(path)] = bundle::WantedFile{size, std::string(sha256)};
  });
  const std::string url = bundle_url(input);

  if (!trust::is_trusted_launcher_url(url)) {
    log::warn(log::kTransferTarget, "Bundle refusé (hôte hors whitelist): {}", url);
    return std::nullopt;
  }
  if (!client) {
    log::warn(log::kTransferTarget, "Bundle: client HTTP indisponible — fallback per-file: {}", client.error());
    return std::nullopt;
  }
  const fs::path file = input.staging_dir / kBundleFileName;
  auto received = download_bundle(**client, url, file, settings);
  if (!received) {
    log_stop(received.error());
    return std::nullopt;
  }
  log::info(log::kTransferTarget, "Bundle téléchargé: {} octets compressés — extraction stricte.", *received);

  // The captures are copies or moved values, so the task holds no reference to input; mutable lets
  // it move progress out. join waits here, so the extraction is over before the file is deleted.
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
  // Paths match as exact text. With jobs a.jar and b.jar and only a.jar served, b.jar stays; an
  // empty set leaves the list as it was.
  std::erase_if(jobs, [&](const transfer::DownloadJob& job) { return served_paths.contains(job.path); });
}

}  // namespace orvex::modpack_sync
