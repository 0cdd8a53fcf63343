// Fetching one file into a download folder: ranged requests (one, or the chunk plan's ranges at the
// same time, each written by its own descriptor at its own offset) into "<name>.tmp", then the size
// and SHA-256 test, then the rename. Four attempts, each from the first byte, with pauses of 0.5, 1
// and 2 s between them. Every failure is one text; nothing is logged.
//
// The digest of a file fetched in one request is taken from its bytes as they are written, which
// the attempt wrote whole from the first byte: reading the file back would give the same bytes. A
// file fetched in ranges is read back whole, since its ranges arrive in no order.
#pragma once

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/hashing/sha256_stream.hpp"
#include "base/runtime/channel.hpp"
#include "net/http/http_client.hpp"
#include "net/transfer/download_job.hpp"
#include "net/transfer/transfer_progress.hpp"

namespace orvex::transfer {

using ProgressSender = runtime::Sender<records::TransferProgress>;

// Sleeps between attempts; false when `stop` cut it short. Tests put in one that records the pause.
using Pause = std::function<bool(std::chrono::milliseconds, std::stop_token)>;

inline constexpr int kAttempts = 4;

struct FetchContext {
  std::shared_ptr<const http::HttpClient> client;
  http::UrlGuard guard;  // carried by every request
  Pause pause;           // empty: a real sleep
  std::stop_token stop;  // ends requests, pauses and further attempts
};

// The destination's own name with ".tmp" appended, beside it.
std::expected<std::filesystem::path, std::string> temp_download_path(const std::filesystem::path& destination);

// Where a file goes: its whole path, which the texts name, and the descriptor of its folder when the
// caller holds that folder open, so that the file's own steps (create, metadata, digest, rename,
// removal) take only its name. AT_FDCWD: each step takes the whole path.
struct Destination {
  std::filesystem::path path;
  int folder = AT_FDCWD;
};

// One of the two names of a download in its folder, as the calls take it: the name in the folder,
// or the whole path when there is none.
struct FileAt {
  int folder = AT_FDCWD;
  std::filesystem::path name;
  std::filesystem::path path;  // the whole path, for the texts
};

// What a worker fetching one file after another keeps from one file to the next.
struct FetchWorker {
  hashing::Sha256Stream digest;
  std::string block;  // gathers the body's pieces into writes
};

// One ranged GET of [start, end) written at offset `start` of `temp`; a body that goes past the range
// ends the request before the bytes past it are written. Every written frame adds to `counter` and
// sends the new value for `job.path` (a closed channel is ignored), and goes into `digest` when one
// is given (started by the caller). `block` gathers the pieces when given.
std::expected<void, std::string> download_chunk(const FetchContext& context, const DownloadJob& job, const FileAt& temp,
                                                std::uint64_t start, std::uint64_t end, ProgressSender& progress,
                                                int attempt, std::atomic<std::uint64_t>& counter,
                                                hashing::Sha256Stream* digest = nullptr, std::string* block = nullptr);

// Size, then SHA-256 (64 KiB blocks, lower-case, byte for byte), then the rename onto `destination`.
std::expected<void, std::string> finalize_download(const std::filesystem::path& temp,
                                                   const std::filesystem::path& destination,
                                                   std::string_view sha256, std::uint64_t size);
// The same in a folder; `streamed` is the digest of the bytes this attempt wrote to `temp`, whole
// and in order from the first byte, which stands for reading them back.
std::expected<void, std::string> finalize_download(const FileAt& temp, const FileAt& destination,
                                                   std::string_view sha256, std::uint64_t size,
                                                   const std::optional<std::string>& streamed);

// The whole file: the empty-file case, the attempts and the final texts. `destination`'s folder
// must exist. `worker` is the caller's to keep for its next file (else this call's own).
std::expected<void, std::string> fetch_file(const FetchContext& context, const DownloadJob& job,
                                            const Destination& destination, const ProgressSender& progress,
                                            FetchWorker* worker = nullptr);
std::expected<void, std::string> fetch_file(const FetchContext& context, const DownloadJob& job,
                                            const std::filesystem::path& destination, const ProgressSender& progress);

}  // namespace orvex::transfer
