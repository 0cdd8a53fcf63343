// Turning a downloaded delta bundle (a gzip-compressed tar archive) into verified files in the
// staging folder. Strict and fail-soft: only regular entries with a safe path that the plan lists
// are written, each through a temporary file while its SHA-256 is computed, and only those whose
// size and digest match are put in place. Every refusal is one WARN line and the entry is skipped;
// whatever is not served is fetched file by file afterwards.
#pragma once

#include <filesystem>
#include <optional>

#include "sync/bundle/bundle_outcome.hpp"
#include "base/archive/tar_reader.hpp"
#include "sync/bundle/wanted_file.hpp"
#include "net/transfer/transfer_progress.hpp"
#include "base/runtime/channel.hpp"

namespace orvex::bundle {

using ProgressSender = runtime::Sender<records::TransferProgress>;

// Reads the archive file through gzip decoding and the decompression budget of `wanted`. Blocking:
// meant for the blocking pool. Never fails; an archive that cannot be opened serves nothing.
BundleOutcome extract_bundle_blocking(const std::filesystem::path& archive, const std::filesystem::path& staging_dir,
                                      const WantedMap& wanted, std::optional<ProgressSender> progress);

// Walks the entries in archive order until the end or the first entry that cannot be read; what
// was served until then stays served. Each served file sends one item {path, expected size} on
// `progress` when given, waiting while the channel is full (a closed channel is ignored).
BundleOutcome extract_bundle_entries(archive::TarReader& archive, const WantedMap& wanted,
                                     const std::filesystem::path& staging_dir, ProgressSender* progress);

}  // namespace orvex::bundle
