// Which of a manifest's files are missing or corrupted under an install root, and which files of the
// earlier install are stale. Only reads: nothing is created, changed or deleted.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/platform/clock.hpp"
#include "sync/manifest/manifest.hpp"
#include "sync/verify/verify_records.hpp"
#include "sync/verify/hash_files_parallel.hpp"
#include "sync/verify/verify_progress.hpp"

namespace orvex::verify {

struct VerifyEnvironment {
  const platform::Clock* clock = &platform::system_clock();
  // None: ask the system. Tests pin it to observe the chunking.
  std::optional<std::optional<std::size_t>> processors;
  HashThreadHooks hooks;
};

// With `fast_path`, a file whose size and modification second match the install record is trusted
// without hashing. `progress`, when set, gets (0, total) before hashing, polls during it and
// (total, total) after, all on this thread. Errors: a refused install join, an open or read failure
// while hashing. An install record that cannot be read is taken for none (a WARN says so): every
// file is hashed and nothing is stale.
std::expected<records::VerificationResult, std::string> verify_installation(
    const records::ModpackManifest& manifest, const std::filesystem::path& install_root, std::string_view platform,
    bool fast_path, const VerifyProgress& progress = {}, const VerifyEnvironment& environment = {});

}  // namespace orvex::verify
