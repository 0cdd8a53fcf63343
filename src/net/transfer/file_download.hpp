// Fetching one file into a download folder: ranged requests (one, or the chunk plan's ranges at the
// same time, each written by its own descriptor at its own offset) into "<name>.tmp", then the size
// and SHA-256 test, then the rename. Four attempts, each from the first byte, with pauses of 0.5, 1
// and 2 s between them. Every failure is one text; nothing is logged.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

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

// One ranged GET of [start, end) written at offset `start` of `temp`; a body that goes past the range
// ends the request before the bytes past it are written. Every written frame adds to `counter` and
// sends the new value for `job.path` (a closed channel is ignored).
std::expected<void, std::string> download_chunk(const FetchContext& context, const DownloadJob& job,
                                                const std::filesystem::path& temp, std::uint64_t start,
                                                std::uint64_t end, ProgressSender& progress, int attempt,
                                                std::atomic<std::uint64_t>& counter);

// Size, then SHA-256 (64 KiB blocks, lower-case, byte for byte), then the rename onto `destination`.
std::expected<void, std::string> finalize_download(const std::filesystem::path& temp,
                                                   const std::filesystem::path& destination,
                                                   std::string_view sha256, std::uint64_t size);

// The whole file: the empty-file case, the attempts and the final texts. `destination`'s folder
// must exist.
std::expected<void, std::string> fetch_file(const FetchContext& context, const DownloadJob& job,
                                            const std::filesystem::path& destination, const ProgressSender& progress);

}  // namespace orvex::transfer
