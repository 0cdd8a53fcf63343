/*
 * Fetches a file into a temporary neighbour of its destination and moves it into place only after
 * its size and digest match, so a failed download leaves an existing destination as it was.
 * fetch_file drives the attempts: a small file is one download_chunk call in the calling thread,
 * hashed as it is written, while a larger one becomes a task per range, all writing the same
 * temporary file. Both routes meet in finalize_download, which needs every writer to be done.
 * Failures travel upward as text, and fetch_file decides whether to try again and removes what is
 * left behind.
 */
#include "net/transfer/file_download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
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

// A pause supplied in the context replaces the real sleep; both receive the stop token so that a
// wait can be cut short.
bool pause_between(const FetchContext& context, std::chrono::milliseconds duration) {
  if (context.pause) return context.pause(duration, context.stop);
  return runtime::sleep_for(duration, context.stop);
}

const char* kStopped = "transfer stopped";

}  // namespace

std::expected<fs::path, std::string> temp_download_path(const fs::path& destination) {
  const fs::path name = destination.filename();
  // A path such as "dir/" has an empty file name, and "." or ".." names a folder; none of them can
  // take a suffix.
  if (name.empty() || name == "." || name == "..") {
    return std::unexpected(fmt::format("nom de fichier invalide: {}", destination.string()));
  }
  fs::path temp = destination;
  // The suffix is added to the full name instead of replacing the extension, so "a.zip" and
  // "a.json" get different temporary files.
  temp.replace_filename(name.string() + ".tmp");
  return temp;
}

std::expected<void, std::string> download_chunk(const FetchContext& context, const DownloadJob& job, const FileAt& temp,
                                                std::uint64_t start, std::uint64_t end, ProgressSender& progress,
                                                int attempt, std::atomic<std::uint64_t>& counter,
                                                hashing::Sha256Stream* digest, std::string* block) {
  // The last byte of an HTTP range is inclusive, so [262144, 524288) is asked for as
  // "bytes=262144-524287". `end` must be above `start`, or the subtraction goes wrong; empty files
  // therefore never come here from fetch_file.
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
                        .folder = temp.folder,
                        .write_block = kWriteBlock,
                        .block = block,
                        .digest = digest,
                        .counter = &counter};
  options.headers.add("Range", range);
  options.check_head = [&](const http::HttpResponseHead& head) -> std::optional<std::string> {
    // A host that ignores Range answers 200 with the whole file. That is right when the range is
    // the whole file; for a smaller range the length test below refuses it if the size is
    // announced. A head without a Content-Length passes, leaving the cap and the final count to
    // decide.
    if (head.status != 200 && head.status != 206) return fmt::format("HTTP {} for {} [{}]", head.status, job.path, range);
    if (auto length = content_length(head); length && *length != expected) {
      return fmt::format("Content-Length invalide pour {} [{}]: attendu {}, reçu {}", job.path, range, expected,
                         *length);
    }
    return std::nullopt;
  };
  // Progress has no say in the outcome: the result of the send is dropped and no error text is
  // returned.
  options.on_written = [&](std::uint64_t total) -> std::optional<std::string> {
    (void)progress.send(records::TransferProgress{job.path, total});
    return std::nullopt;
  };

  auto done = stream_to_file(*context.client, job.url, temp.name, options);
  if (!done) {
    const StreamFailure& failure = done.error();
    using Kind = StreamFailure::Kind;
    switch (failure.kind) {
      case Kind::refused:
        return std::unexpected(failure.text);
      case Kind::open:
        return std::unexpected(
            fmt::format("open {}: {}", temp.path.string(), platform::os_error_text(failure.os_error)));
      case Kind::write:
        return std::unexpected(fmt::format("write {}: {}", job.path, platform::os_error_text(failure.os_error)));
      case Kind::flush:
        return std::unexpected(fmt::format("flush {}: {}", job.path, platform::os_error_text(failure.os_error)));
      case Kind::too_large:
        // The announced length is named when there is one, otherwise the bytes that had arrived.
        return std::unexpected(wrong_length(failure.announced.value_or(failure.received)));
      case Kind::folder:
      case Kind::transport:
        break;
    }
    // Once a head was seen the fault lies in the body. Without one the request itself failed, and
    // the text then carries the attempt, counted from 1.
    if (failure.head_seen) {
      return std::unexpected(fmt::format("stream {} [{}]: {}", job.path, range, failure.transport.message));
    }
    return std::unexpected(
        fmt::format("GET {} [{}] (attempt {}): {}", job.path, range, attempt + 1, failure.transport.message));
  }
  // A stream can end without an error and still be short, for instance when a body of unknown
  // length is closed early, so the count is compared once more.
  if (done->written != expected) return std::unexpected(wrong_length(done->written));
  return {};
}

// The cheap tests come first and the rename last, so a wrong length costs no hashing and
// unverified bytes never reach the destination name. A failure leaves `temp` in place; fetch_file
// and fetch_empty remove it.
std::expected<void, std::string> finalize_download(const FileAt& temp, const FileAt& destination,
                                                   std::string_view sha256, std::uint64_t size,
                                                   const std::optional<std::string>& streamed) {
  struct stat info {};
  if (::fstatat(temp.folder, temp.name.c_str(), &info, 0) != 0) {
    return std::unexpected(fmt::format("metadata {}: {}", temp.path.string(), platform::os_error_text(errno)));
  }
  // What the length of anything but a file would be refused with.
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected(fmt::format("metadata {}: {}", temp.path.string(),
                                       platform::os_error_text(S_ISDIR(info.st_mode) ? EISDIR : ENOTSUP)));
  }
  const auto length = static_cast<std::uint64_t>(info.st_size);
  if (length != size) {
    return std::unexpected(
        fmt::format("Taille invalide pour {}: attendu {}, obtenu {}", temp.path.string(), size, length));
  }
  std::string digest;
  // There is no streamed digest for ranges, for the empty file, or when the running digest could
  // not be started; the file is then read back.
  if (streamed) {
    digest = *streamed;
  } else {
    platform::UniqueFd fd(::openat(temp.folder, temp.name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
      return std::unexpected(
          fmt::format("open for verify {}: {}", temp.path.string(), platform::os_error_text(errno)));
    }
    hashing::FileHasher hasher(kDigestBlock);
    auto read = hasher.hash_open(fd.get());
    if (!read) return std::unexpected(fmt::format("read verify: {}", read.error().text));
    digest = std::move(*read);
  }
  if (digest != sha256) {
    return std::unexpected(
        fmt::format("SHA256 non conforme pour {}: attendu {}, obtenu {}", temp.path.string(), sha256, digest));
  }
  // On POSIX systems this replaces an existing destination in one step, so a reader opening that
  // name finds either the old file or the new one.
  if (::renameat(temp.folder, temp.name.c_str(), destination.folder, destination.name.c_str()) != 0) {
    return std::unexpected(fmt::format("rename {} -> {}: {}", temp.path.string(), destination.path.string(),
                                       platform::os_error_text(errno)));
  }
  return {};
}

std::expected<void, std::string> finalize_download(const fs::path& temp, const fs::path& destination,
                                                   std::string_view sha256, std::uint64_t size) {
  // With AT_FDCWD the calls treat the name as an ordinary path, so the full path serves as both
  // name and text. The missing digest forces a read back.
  return finalize_download(FileAt{AT_FDCWD, temp, temp}, FileAt{AT_FDCWD, destination, destination}, sha256, size,
                           std::nullopt);
}

namespace {

// The result is ignored because the file may never have been created, and the caller already has a
// more useful error to return.
void remove_quietly(const FileAt& file) { (void)::unlinkat(file.folder, file.name.c_str(), 0); }

// Makes no request, but the file still goes through the usual checks: a job of size 0 whose digest
// is not that of empty input is refused. The digest's presence is tested first, so nothing is
// created without one.
std::expected<void, std::string> fetch_empty(const DownloadJob& job, const FileAt& temp, const FileAt& destination) {
  if (job.sha256.empty()) return std::unexpected(missing_digest_text(job.path));
  // O_TRUNC empties a temporary file left by an earlier run, which would otherwise fail the size
  // test.
  platform::UniqueFd fd(::openat(temp.folder, temp.name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) {
    return std::unexpected(
        fmt::format("creation fichier vide {}: {}", temp.path.string(), platform::os_error_text(errno)));
  }
  fd.reset();
  if (auto done = finalize_download(temp, destination, job.sha256, 0, std::nullopt); !done) {
    remove_quietly(temp);
    return done;
  }
  return {};
}

// All ranges of one attempt at once, each a task of its own; every one runs to its end. The last
// failure in range order is the attempt's text.
std::optional<std::string> run_chunks(const FetchContext& context, const DownloadJob& job, const FileAt& temp,
                                      const ProgressSender& progress, int attempt) {
  // One count for all ranges of the attempt, owned jointly by the tasks. It starts at zero each
  // time, so reported progress falls back when an attempt is repeated.
  auto counter = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::vector<runtime::TaskHandle<std::expected<void, std::string>>> chunks;
  for (const ByteSpan& span : chunk_plan(job.size)) {
    // Everything is captured by value, so no task depends on the loop's span or the caller's
    // variables. No digest is passed, since a running hash needs the bytes in file order, and no
    // shared block, since the tasks would write to it at the same time.
    chunks.push_back(runtime::spawn([context, job, temp, sender = progress, attempt, span, counter]() mutable {
      return download_chunk(context, job, temp, span.start, span.end, sender, attempt, *counter);
    }));
  }
  std::optional<std::string> last_error;
  // Every task is joined even after a failure. Returning early would let a range go on writing
  // while the caller removes the temporary file or starts the next attempt.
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

// The file's name in its folder, or its whole path when no folder is held.
FileAt file_at(const Destination& destination, const fs::path& path) {
  if (destination.folder == AT_FDCWD) return FileAt{AT_FDCWD, path, path};
  return FileAt{destination.folder, path.filename(), path};
}

}  // namespace

std::expected<void, std::string> fetch_file(const FetchContext& context, const DownloadJob& job,
                                            const Destination& destination, const ProgressSender& progress,
                                            FetchWorker* worker) {
  const FileAt temp = file_at(destination, ORVEX_TRY(temp_download_path(destination.path)));
  const FileAt target = file_at(destination, destination.path);
  if (job.size == 0) return fetch_empty(job, temp, target);

  std::optional<FetchWorker> own_worker;
  // The local worker is declared outside the loop, so the pointer stays valid and its buffer is
  // reused across attempts.
  if (worker == nullptr) worker = &own_worker.emplace();
  // The same limit as in chunk_plan: a file of exactly 1,048,576 bytes still goes in one request
  // and is hashed on the way.
  const bool chunked = job.size > kSingleRequestMax;
  std::string last_error;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // No pause before the first attempt; after that the shift gives 500 << 0 = 500, then 1000 and
    // 2000 ms.
    if (attempt > 0 && !pause_between(context, std::chrono::milliseconds(500 << (attempt - 1)))) {
      remove_quietly(temp);
      return std::unexpected(std::string(kStopped));
    }
    // Checked apart from the pause, because the first attempt has none and a supplied pause may
    // report success although a stop was requested.
    if (context.stop.stop_requested()) {
      remove_quietly(temp);
      return std::unexpected(std::string(kStopped));
    }

    // The digest of this attempt's own bytes: a new one for each attempt, which writes the whole
    // file again from its first byte.
    std::optional<std::string> streamed;
    if (chunked) {
      if (auto failed = run_chunks(context, job, temp, progress, attempt)) {
        last_error = std::move(*failed);
        remove_quietly(temp);
        continue;
      }
    } else {
      std::atomic<std::uint64_t> counter{0};
      ProgressSender sender = progress;
      // If the digest cannot be started the download goes on without it, and finalize_download
      // reads the file back instead.
      hashing::Sha256Stream* digest = worker->digest.start() ? &worker->digest : nullptr;
      if (auto done = download_chunk(context, job, temp, 0, job.size, sender, attempt, counter, digest, &worker->block);
          !done) {
        // The next request rewrites the file from its first byte.
        last_error = std::move(done.error());
        continue;
      }
      // Finished only after download_chunk has confirmed the full length, so the digest covers the
      // whole file.
      if (digest != nullptr) streamed = digest->finish_hex();
    }

    // Returns instead of continuing, since another attempt would not supply the digest.
    if (job.sha256.empty()) {
      remove_quietly(temp);
      return std::unexpected(missing_digest_text(job.path));
    }
    auto finished = finalize_download(temp, target, job.sha256, job.size, streamed);
    if (finished) return {};
    remove_quietly(temp);
    last_error = std::move(finished.error());
    // When the last attempt fails in finalize_download, this text is used whatever the cause, a
    // wrong size or a failed rename included. A last attempt that fails in the transfer ends with
    // the text after the loop.
    if (attempt == kAttempts - 1) {
      return std::unexpected(fmt::format("SHA-256 invalide après {} tentative(s): {}", kAttempts, last_error));
    }
  }
  // Needed for the single-request route, which leaves its temporary file behind when the transfer
  // fails.
  remove_quietly(temp);
  return std::unexpected(fmt::format("{} failed after {} retries: {}", job.path, kAttempts, last_error));
}

std::expected<void, std::string> fetch_file(const FetchContext& context, const DownloadJob& job,
                                            const fs::path& destination, const ProgressSender& progress) {
  // The folder keeps its default of AT_FDCWD, so each step uses the whole path, and the worker is
  // local to this call.
  return fetch_file(context, job, Destination{destination}, progress);
}

}  // namespace orvex::transfer
