#include "game/java/download_java_archive.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "net/http/http_client.hpp"
#include "net/http/status_text.hpp"

namespace orvex::java {
namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr double kMegabyte = 1'048'576.0;
constexpr std::chrono::milliseconds kProgressInterval{100};

std::optional<std::uint64_t> content_length(const http::HttpResponseHead& head) {
  const auto text = head.headers.get("Content-Length");
  if (!text) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(platform::os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> download_java_archive(const JavaProgressSink* sink, const std::string& url,
                                                       const std::filesystem::path& download_file, std::uint64_t size,
                                                       std::string_view provider, const JavaSettings& settings) {
  const std::string name(provider);
  if (auto sent = try_emit_java_progress(
          sink, {0, 0, size, 0, 0, 0, "connecting", fmt::format("Connexion à {}…", name), name});
      !sent) {
    return std::unexpected(std::move(sent.error()));
  }

  http::HttpClientConfig config;
  config.total_timeout = settings.download_timeout;
  // The vendors' links go through their CDNs' redirects; every hop stays on https.
  config.redirects = http::RedirectPolicy::follow(10);
  config.protocols = "https";
  auto client = http::make_http_client(std::move(config), settings.http_test);
  if (!client) return std::unexpected(fmt::format("Failed to create download client: {}", client.error()));

  const std::string too_large =
      fmt::format("Download error ({}): archive au-delà de {} octets", name, settings.max_download_bytes);
  std::optional<std::string> failure;
  bool head_seen = false;
  platform::UniqueFd file;
  std::uint64_t downloaded = 0;
  std::uint64_t total = size;
  SteadyClock::time_point start, last_event;

  http::StreamHandler handler;
  handler.on_head = [&](const http::HttpResponseHead& head) {
    head_seen = true;
    if (head.status < 200 || head.status > 299) {
      failure = fmt::format("Download failed ({}): HTTP {}", name, http::status_text(head.status));
      return false;
    }
    const auto announced = content_length(head);
    total = announced.value_or(size);
    if (announced && *announced > settings.max_download_bytes) {
      failure = too_large;
      return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(download_file.parent_path(), ec);
    if (ec) {
      failure = fmt::format("Cannot create download dir: {}", platform::os_error_text(ec));
      return false;
    }
    file.reset(::open(download_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file) {
      failure = fmt::format("Cannot create temp file: {}", platform::os_error_text(errno));
      return false;
    }
    start = last_event = settings.steady_now();
    downloaded = 0;
    return true;
  };
  handler.on_chunk = [&](std::string_view piece) {
    if (auto written = write_all(file.get(), piece); !written) {
      failure = fmt::format("Write error: {}", written.error());
      return false;
    }
    downloaded += piece.size();
    if (downloaded > settings.max_download_bytes) {
      failure = too_large;
      return false;
    }
    const auto now = settings.steady_now();
    if (std::chrono::duration_cast<std::chrono::milliseconds>(now - last_event) < kProgressInterval) return true;
    last_event = now;
    const double elapsed = std::max(std::chrono::duration<double>(now - start).count(), 0.001);
    const double percentage = total == 0 ? 0.0 : static_cast<double>(downloaded) / static_cast<double>(total) * 100.0;
    const double speed = static_cast<double>(downloaded) / elapsed;
    const double left = total > downloaded ? static_cast<double>(total - downloaded) : 0.0;
    const double remaining = speed > 0 ? left / speed : 0.0;
    auto sent = try_emit_java_progress(
        sink, {percentage, downloaded, total, speed, elapsed, remaining, "downloading",
               fmt::format("Téléchargement Java {:.0f}% ({:.1f} MB / {:.1f} MB)", percentage,
                           static_cast<double>(downloaded) / kMegabyte, static_cast<double>(total) / kMegabyte),
               name});
    if (!sent) {
      failure = std::move(sent.error());
      return false;
    }
    return true;
  };

  auto response = (*client)->stream(http::HttpRequest{.url = url}, handler);
  if (failure) return std::unexpected(std::move(*failure));
  if (!response) {
    // Before any answer the request itself failed; after it, the body broke off.
    if (!head_seen) return std::unexpected(fmt::format("Download failed ({}): {}", name, response.error().message));
    return std::unexpected(fmt::format("Download error ({}): {}", name, response.error().message));
  }
  const double elapsed = std::chrono::duration<double>(settings.steady_now() - start).count();
  if (auto sent = try_emit_java_progress(
          sink, {100, downloaded, total, 0, elapsed, 0, "downloading", "Téléchargement terminé.", name});
      !sent) {
    return std::unexpected(std::move(sent.error()));
  }
  return {};
}

}  // namespace orvex::java
