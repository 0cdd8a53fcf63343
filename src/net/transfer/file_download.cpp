#include "net/transfer/file_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "base/hashing/file_sha256.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/runtime/sleep.hpp"
#include "base/runtime/thread_pool.hpp"
#include "net/transfer/chunk_plan.hpp"
#include "base/platform/remove_quietly.hpp"

namespace orvex::transfer {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kDigestBlock = 64 * 1024;
constexpr std::size_t kWriteBlock = 128 * 1024;

std::string missing_digest_text(std::string_view path) {
  return fmt::format("SHA-256 manquant pour {} — téléchargement refusé (intégrité non vérifiable).", path);
}

std::optional<std::uint64_t> declared_length(const http::HttpResponseHead& head) {
  auto value = head.headers.get("Content-Length");
  if (!value) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return n;
}

// Writes all of `data` at `offset`, through short writes and interruptions.
std::expected<void, int> write_at(int fd, std::string_view data, std::uint64_t offset) {
  while (!data.empty()) {
    const ssize_t n = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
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
  std::optional<std::string> failure;  // our own verdict, which wins over the client's "aborted"
  platform::UniqueFd fd;
  bool head_seen = false;
  std::uint64_t written = 0;
  // The body arrives in pieces of a few KiB; they are written, counted and reported a block at a
  // time, which spares a system call and a progress message per piece.
  std::string pending;
  auto write_pending = [&]() -> bool {
    if (pending.empty()) return true;
    if (auto ok = write_at(fd.get(), pending, start + written); !ok) {
      failure = fmt::format("write {}: {}", job.path, platform::os_error_text(ok.error()));
      return false;
    }
    written += pending.size();
    const std::uint64_t total = counter.fetch_add(pending.size()) + pending.size();
    pending.clear();
    (void)progress.send(records::TransferProgress{job.path, total});
    return true;
  };

  http::HttpRequest request;
  request.url = job.url;
  request.headers.add("Range", range);
  request.guard = context.guard;
  request.stop = context.stop;

  http::StreamHandler handler{
      .on_head =
          [&](const http::HttpResponseHead& head) {
            head_seen = true;
            if (head.status != 200 && head.status != 206) {
              failure = fmt::format("HTTP {} for {} [{}]", head.status, job.path, range);
              return false;
            }
            if (auto length = declared_length(head); length && *length != expected) {
              failure = fmt::format("Content-Length invalide pour {} [{}]: attendu {}, reçu {}", job.path, range,
                                    expected, *length);
              return false;
            }
            fd = platform::UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            if (!fd) {
              failure = fmt::format("open {}: {}", temp.string(), platform::os_error_text(errno));
              return false;
            }
            return true;
          },
      .on_chunk =
          [&](std::string_view frame) {
            if (pending.empty()) pending.reserve(kWriteBlock);
            pending.append(frame);
            return pending.size() < kWriteBlock || write_pending();
          },
  };

  auto head = context.client->stream(request, handler);
  // What arrived before the end, or before a failure, is on disk as it would be piece by piece.
  if (!failure && fd) (void)write_pending();
  if (failure) return std::unexpected(std::move(*failure));
  if (!head) {
    if (head_seen) return std::unexpected(fmt::format("stream {} [{}]: {}", job.path, range, head.error().message));
    return std::unexpected(
        fmt::format("GET {} [{}] (attempt {}): {}", job.path, range, attempt + 1, head.error().message));
  }
  if (fd && ::close(fd.release()) != 0) {
    return std::unexpected(fmt::format("flush {}: {}", job.path, platform::os_error_text(errno)));
  }
  if (written != expected) {
    return std::unexpected(
        fmt::format("Incomplete chunk for {}: wrote {} / {} bytes", job.path, written, expected));
  }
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
  auto temp = temp_download_path(destination);
  if (!temp) return std::unexpected(std::move(temp.error()));
  if (job.size == 0) return fetch_empty(job, *temp, destination);

  const bool chunked = job.size > kSingleRequestMax;
  std::string last_error;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0 && !pause_between(context, std::chrono::milliseconds(500 << (attempt - 1)))) {
      platform::remove_quietly(*temp);
      return std::unexpected(std::string(kStopped));
    }
    if (context.stop.stop_requested()) {
      platform::remove_quietly(*temp);
      return std::unexpected(std::string(kStopped));
    }

    if (chunked) {
      if (auto failed = run_chunks(context, job, *temp, progress, attempt)) {
        last_error = std::move(*failed);
        platform::remove_quietly(*temp);
        continue;
      }
    } else {
      std::atomic<std::uint64_t> counter{0};
      ProgressSender sender = progress;
      if (auto done = download_chunk(context, job, *temp, 0, job.size, sender, attempt, counter); !done) {
        // The next request rewrites the file from its first byte.
        last_error = std::move(done.error());
        continue;
      }
    }

    if (job.sha256.empty()) {
      platform::remove_quietly(*temp);
      return std::unexpected(missing_digest_text(job.path));
    }
    auto finished = finalize_download(*temp, destination, job.sha256, job.size);
    if (finished) return {};
    platform::remove_quietly(*temp);
    last_error = std::move(finished.error());
    if (attempt == kAttempts - 1) {
      return std::unexpected(fmt::format("SHA-256 invalide après {} tentative(s): {}", kAttempts, last_error));
    }
  }
  platform::remove_quietly(*temp);
  return std::unexpected(fmt::format("{} failed after {} retries: {}", job.path, kAttempts, last_error));
}

}  // namespace orvex::transfer
