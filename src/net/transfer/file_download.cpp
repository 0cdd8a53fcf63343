#include "net/transfer/file_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "base/error/try.hpp"
#include "base/hashing/file_sha256.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/runtime/sleep.hpp"
#include "base/runtime/thread_pool.hpp"
#include "base/platform/remove_quietly.hpp"
#include "net/transfer/chunk_plan.hpp"
#include "net/transfer/stream_to_file.hpp"

namespace orvex::transfer {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDigestBlock = 64 * 1024;
constexpr std::size_t kWriteBlock = 128 * 1024;

std::string missing_digest_text(std::string_view path) {
  return fmt::format("SHA-256 manquant pour {} — téléchargement refusé (intégrité non vérifiable).", path);
}

bool pause_between(const FetchContext& context, std::chrono::milliseconds duration) {
  if (context.pause) return context.pause(duration, context.stop);
  return runtime::sleep_for(duration, context.stop);
}

const char* kStopped = "transfer stopped";

}  // namespace

std::expected<fs::path, std::string> temp_download_path(const fs::path& destination) {
  const fs::path name = destination.filename();
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(fmt::format("nom de fichier invalide: {}", destination.string()));
  }
  fs::path temp = destination;
  temp.replace_filename(name.string() + ".tmp");
  return temp;
}

std::expected<void, std::string> download_chunk(const FetchContext& context, const DownloadJob& job,
                                                const fs::path& temp, std::uint64_t start, std::uint64_t end,
                                                ProgressSender& progress, int attempt,
                                                std::atomic<std::uint64_t>& counter) {
  const std::string range = fmt::format("bytes={}-{}", start, end - 1);
  const std::uint64_t expected = end - start;
  const auto wrong_length = [&](std::uint64_t written) {
    return fmt::format("Incomplete chunk for {}: wrote {} / {} bytes", job.path, written, expected);
  };
  // A body without a length (chunked, or ended by the close) is cut the moment it passes the range:
  // a host that sends more never gets a byte past it on disk, nor into the neighbouring range.
  StreamOptions options{.guard = context.guard,
                        .stop = context.stop,
                        .cap = expected,
                        .offset = start,
                        .shared_file = true,
                        .write_block = kWriteBlock,
                        .counter = &counter};
  options.headers.add("Range", range);
  options.check_head = [&](const http::HttpResponseHead& head) -> std::optional<std::string> {
    if (head.status != 200 && head.status != 206) return fmt::format("HTTP {} for {} [{}]", head.status, job.path, range);
    if (auto length = content_length(head); length && *length != expected) {
      return fmt::format("Content-Length invalide pour {} [{}]: attendu {}, reçu {}", job.path, range, expected,
                         *length);
    }
    return std::nullopt;
  };
  options.on_written = [&](std::uint64_t total) -> std::optional<std::string> {
    (void)progress.send(records::TransferProgress{job.path, total});
    return std::nullopt;
  };

  auto done = stream_to_file(*context.client, job.url, temp, options);
  if (!done) {
    const StreamFailure& failure = done.error();
    using Kind = StreamFailure::Kind;
    switch (failure.kind) {
      case Kind::refused:
        return std::unexpected(failure.text);
      case Kind::open:
        return std::unexpected(fmt::format("open {}: {}", temp.string(), platform::os_error_text(failure.os_error)));
      case Kind::write:
        return std::unexpected(fmt::format("write {}: {}", job.path, platform::os_error_text(failure.os_error)));
      case Kind::flush:
        return std::unexpected(fmt::format("flush {}: {}", job.path, platform::os_error_text(failure.os_error)));
      case Kind::too_large:
        return std::unexpected(wrong_length(failure.announced.value_or(failure.received)));
      case Kind::folder:
      case Kind::transport:
        break;
    }
    if (failure.head_seen) {
      return std::unexpected(fmt::format("stream {} [{}]: {}", job.path, range, failure.transport.message));
    }
    return std::unexpected(
        fmt::format("GET {} [{}] (attempt {}): {}", job.path, range, attempt + 1, failure.transport.message));
  }
  if (done->written != expected) return std::unexpected(wrong_length(done->written));
  return {};
}

std::expected<void, std::string> finalize_download(const fs::path& temp, const fs::path& destination,
                                                   std::string_view sha256, std::uint64_t size) {
  std::error_code ec;
  const auto length = fs::file_size(temp, ec);
  if (ec) return std::unexpected(fmt::format("metadata {}: {}", temp.string(), platform::os_error_text(ec)));
  if (length != size) {
    return std::unexpected(fmt::format("Taille invalide pour {}: attendu {}, obtenu {}", temp.string(), size, length));
  }
  auto digest = hashing::file_sha256(temp, {.block_size = kDigestBlock});
  if (!digest) {
    if (digest.error().step == hashing::FileHashError::Step::open) {
      return std::unexpected(fmt::format("open for verify {}: {}", temp.string(), digest.error().text));
    }
    return std::unexpected(fmt::format("read verify: {}", digest.error().text));
  }
  if (*digest != sha256) {
    return std::unexpected(
        fmt::format("SHA256 non conforme pour {}: attendu {}, obtenu {}", temp.string(), sha256, *digest));
  }
  fs::rename(temp, destination, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("rename {} -> {}: {}", temp.string(), destination.string(), platform::os_error_text(ec)));
  }
  return {};
}

namespace {

std::expected<void, std::string> fetch_empty(const DownloadJob& job, const fs::path& temp, const fs::path& destination) {
  if (job.sha256.empty()) return std::unexpected(missing_digest_text(job.path));
  platform::UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) return std::unexpected(fmt::format("creation fichier vide {}: {}", temp.string(), platform::os_error_text(errno)));
  fd.reset();
  if (auto done = finalize_download(temp, destination, job.sha256, 0); !done) {
    platform::remove_quietly(temp);
    return done;
  }
  return {};
}

// All ranges of one attempt at once, each a task of its own; every one runs to its end. The last
// failure in range order is the attempt's text.
std::optional<std::string> run_chunks(const FetchContext& context, const DownloadJob& job, const fs::path& temp,
                                      const ProgressSender& progress, int attempt) {
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::vector<runtime::TaskHandle<std::expected<void, std::string>>> chunks;
  for (const ByteSpan& span : chunk_plan(job.size)) {
    chunks.push_back(runtime::spawn([context, job, temp, sender = progress, attempt, span, counter]() mutable {
      return download_chunk(context, job, temp, span.start, span.end, sender, attempt, *counter);
    }));
  }
  std::optional<std::string> last_error;
  for (auto& chunk : chunks) {
    auto outcome = chunk.join();
    if (!outcome) {
      last_error = "chunk task panicked";
    } else if (!*outcome) {
      last_error = std::move(outcome->error());
    }
  }
  return last_error;
}

}  // namespace

std::expected<void, std::string> fetch_file(const FetchContext& context, const DownloadJob& job,
                                            const fs::path& destination, const ProgressSender& progress) {
  const fs::path temp = ORVEX_TRY(temp_download_path(destination));
  if (job.size == 0) return fetch_empty(job, temp, destination);

  const bool chunked = job.size > kSingleRequestMax;
  std::string last_error;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0 && !pause_between(context, std::chrono::milliseconds(500 << (attempt - 1)))) {
      platform::remove_quietly(temp);
      return std::unexpected(std::string(kStopped));
    }
    if (context.stop.stop_requested()) {
      platform::remove_quietly(temp);
      return std::unexpected(std::string(kStopped));
    }

    if (chunked) {
      if (auto failed = run_chunks(context, job, temp, progress, attempt)) {
        last_error = std::move(*failed);
        platform::remove_quietly(temp);
        continue;
      }
    } else {
      std::atomic<std::uint64_t> counter{0};
      ProgressSender sender = progress;
      if (auto done = download_chunk(context, job, temp, 0, job.size, sender, attempt, counter); !done) {
        // The next request rewrites the file from its first byte.
        last_error = std::move(done.error());
        continue;
      }
    }

    if (job.sha256.empty()) {
      platform::remove_quietly(temp);
      return std::unexpected(missing_digest_text(job.path));
    }
    auto finished = finalize_download(temp, destination, job.sha256, job.size);
    if (finished) return {};
    platform::remove_quietly(temp);
    last_error = std::move(finished.error());
    if (attempt == kAttempts - 1) {
      return std::unexpected(fmt::format("SHA-256 invalide après {} tentative(s): {}", kAttempts, last_error));
    }
  }
  platform::remove_quietly(temp);
  return std::unexpected(fmt::format("{} failed after {} retries: {}", job.path, kAttempts, last_error));
}

}  // namespace orvex::transfer
