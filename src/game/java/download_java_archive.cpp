/*
 * Streams one archive to disk while reporting progress, and turns each kind of failure into a
 * single line of text. The download function announces the connection, builds the client, then
 * gives the transfer two callbacks: one judges the response head and starts the clock, the other
 * reports bytes written. Both share one progress object, whose start must come before its first
 * write report because the times and the total are set there. The closing event is sent only after
 * the transfer succeeds.
 */
#include "game/java/download_java_archive.hpp"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "base/error/try.hpp"
#include "base/platform/os_error.hpp"
#include "net/http/http_client.hpp"
#include "net/http/status_text.hpp"
#include "net/transfer/stream_to_file.hpp"

namespace orvex::java {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr double kMegabyte = 1'048'576.0;
constexpr std::chrono::milliseconds kProgressInterval{100};

std::expected<std::shared_ptr<http::HttpClient>, std::string> make_archive_client(const JavaSettings& settings) {
  auto client = http::make_http_client(archive_client_config(settings), settings.http_test);
  if (!client) return std::unexpected(fmt::format("Failed to create download client: {}", client.error()));
  return client;
}

// The "downloading" events of one download, at most one per interval, timed from the answer's head.
class ArchiveProgress {
 public:
  ArchiveProgress(const JavaProgressSink* sink, const std::string& provider, std::uint64_t size,
                  const JavaSettings& settings)
      : sink_(sink), provider_(provider), total_(size), settings_(settings) {}

  // The head came: the announced length, when there is one, is the total from now on.
  void started(std::optional<std::uint64_t> announced, std::uint64_t size) {
    // The announced length replaces the size from the caller, which stays as the fallback when the
    // answer gives none. Setting both times together holds back the first event until a full
    // interval after the head.
    total_ = announced.value_or(size);
    start_ = last_event_ = settings_.steady_now();
  }

  std::optional<std::string> written(std::uint64_t downloaded) {
    // Stored before the interval test, so the closing event has the right count even when the last
    // write came too soon to be reported.
    downloaded_ = downloaded;
    const auto now = settings_.steady_now();
    // The cast drops fractions: 99.9 ms counts as 99 and sends nothing, 100 ms sends an event.
    if (std::chrono::duration_cast<std::chrono::milliseconds>(now - last_event_) < kProgressInterval) {
      return std::nullopt;
    }
    last_event_ = now;
    // The floor keeps the divisor of the speed above zero.
    const double elapsed = std::max(std::chrono::duration<double>(now - start_).count(), 0.001);
    // For 52,428,800 of 209,715,200 bytes after 5 seconds: 25 percent, 10,485,760 bytes per
    // second, 157,286,400 bytes left and 15 seconds remaining, shown as 50.0 MB / 200.0 MB. An
    // unknown total of 0 reports 0 percent instead of dividing by zero.
    const double percentage =
        total_ == 0 ? 0.0 : static_cast<double>(downloaded) / static_cast<double>(total_) * 100.0;
    const double speed = static_cast<double>(downloaded) / elapsed;
    // The values are unsigned, so subtracting a count larger than the total would wrap to a huge
    // number; such a case gives 0 left.
    const double left = total_ > downloaded ? static_cast<double>(total_ - downloaded) : 0.0;
    const double remaining = speed > 0 ? left / speed : 0.0;
    auto sent = try_emit_java_progress(
        sink_, {percentage, downloaded, total_, speed, elapsed, remaining, "downloading",
                fmt::format("Téléchargement Java {:.0f}% ({:.1f} MB / {:.1f} MB)", percentage,
                            static_cast<double>(downloaded) / kMegabyte, static_cast<double>(total_) / kMegabyte),
                provider_});
    // A sink failure is handed back as text; nullopt means the transfer may go on.
    if (!sent) return std::move(sent.error());
    return std::nullopt;
  }

  std::expected<void, std::string> finished() const {
    const double elapsed = std::chrono::duration<double>(settings_.steady_now() - start_).count();
    // Skips the interval test, so this event is sent even right after another one.
    return try_emit_java_progress(
        sink_, {100, downloaded_, total_, 0, elapsed, 0, "downloading", "Téléchargement terminé.", provider_});
  }

 private:
  // The sink, provider and settings are borrowed, so they must outlive this object; the download
  // function holds it on its own stack beside the name.
  const JavaProgressSink* sink_;
  const std::string& provider_;
  std::uint64_t total_;
  std::uint64_t downloaded_ = 0;
  const JavaSettings& settings_;
  SteadyClock::time_point start_, last_event_;
};

std::string failure_text(const transfer::StreamFailure& failure, const std::string& name,
                         const JavaSettings& settings) {
  using Kind = transfer::StreamFailure::Kind;
  switch (failure.kind) {
    case Kind::refused:
      // Passed on without a prefix, since a message such as the HTTP status one already names the
      // vendor.
      return failure.text;
    case Kind::too_large:
      return fmt::format("Download error ({}): archive au-delà de {} octets", name, settings.max_download_bytes);
    case Kind::folder:
      return fmt::format("Cannot create download dir: {}", platform::os_error_text(failure.os_error));
    case Kind::open:
      return fmt::format("Cannot create temp file: {}", platform::os_error_text(failure.os_error));
    case Kind::write:
    case Kind::flush:
      return fmt::format("Write error: {}", platform::os_error_text(failure.os_error));
    case Kind::transport:
      // Leaves the switch because the wording for a transport failure depends on whether a head
      // was seen.
      break;
  }
  // Before any answer the request itself failed; after it, the body broke off.
  if (!failure.head_seen) return fmt::format("Download failed ({}): {}", name, failure.transport.message);
  return fmt::format("Download error ({}): {}", name, failure.transport.message);
}

}  // namespace

http::HttpClientConfig archive_client_config(const JavaSettings& settings) {
  http::HttpClientConfig config;
  config.total_timeout = settings.download_timeout;
  config.low_speed = http::kStalledDownload;
  // The vendors' links go through their CDNs' redirects; every hop stays on https.
  config.redirects = http::RedirectPolicy::follow(10);
  config.protocols = "https";
  // This limit belongs to the client kind and does not follow the settings; the cap given to the
  // transfer is a separate one, so changing either leaves the other as it was.
  config.max_body_bytes = http::max_body_bytes_of(http::Client::java_archive);
  return config;
}

std::expected<void, std::string> download_java_archive(const JavaProgressSink* sink, const std::string& url,
                                                       const std::filesystem::path& download_file, std::uint64_t size,
                                                       std::string_view provider, const JavaSettings& settings) {
  const std::string name(provider);
  // Sent before the client exists, with the caller's size as total; if the sink fails here, no
  // request is made.
  ORVEX_TRY(try_emit_java_progress(sink, {0, 0, size, 0, 0, 0, "connecting", fmt::format("Connexion à {}…", name), name}));
  const auto client = ORVEX_TRY(make_archive_client(settings));

  ArchiveProgress progress(sink, name, size, settings);
  transfer::StreamOptions options{.cap = settings.max_download_bytes, .make_parent = true};
  options.check_head = [&](const http::HttpResponseHead& head) -> std::optional<std::string> {
    // The status is tested before the clock starts, so the length of an error page never becomes
    // the total.
    if (head.status < 200 || head.status > 299) {
      return fmt::format("Download failed ({}): HTTP {}", name, http::status_text(head.status));
    }
    progress.started(transfer::content_length(head), size);
    return std::nullopt;
  };
  options.on_written = [&](std::uint64_t downloaded) { return progress.written(downloaded); };

  auto done = transfer::stream_to_file(*client, url, download_file, options);
  if (!done) return std::unexpected(failure_text(done.error(), name, settings));
  return progress.finished();
}

}  // namespace orvex::java
