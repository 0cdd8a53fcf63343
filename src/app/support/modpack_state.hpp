// The report's view of the installed modpacks: each version folder under `modpacks` summarised in
// `modpack-state.json`, and the evidence it holds (install record, manifest, JVM crash logs, crash
// reports) copied redacted into the staging folder.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/platform/clock.hpp"
#include "base/platform/env.hpp"

namespace orvex::support {

struct FileCount {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;

  friend bool operator==(const FileCount&, const FileCount&) = default;
};

// Files and their sizes under `dir`, links neither counted nor entered; what cannot be listed or
// read counts nothing. A missing folder counts 0.
FileCount count_files_recursive(const std::filesystem::path& dir);

// "modpack-{slug}-{version}" with every "/", "\" and space made "_".
std::string modpack_tag(std::string_view slug, std::string_view version);

// Fails with "Lecture modpacks: {}", "Lecture versions modpack: {}" (the walk stops, copies made so
// far stay) or the writer's "Ecriture {}: {}"; the report goes on either way.
std::expected<void, std::string> collect_modpack_state(const std::filesystem::path& app_data_dir,
                                                       const std::filesystem::path& staging_dir,
                                                       std::span<const std::filesystem::path> roots,
                                                       const platform::Clock& clock,
                                                       const platform::EnvLookup& env = platform::process_env());

}  // namespace orvex::support
