// Keeping the mods folder to the signed modpack: every jar the manifest does not list (and two
// families of minimap jars in any case) is moved into a time-stamped folder beside it.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/platform/clock.hpp"
#include "base/error/context_error.hpp"
#include "sync/manifest/manifest.hpp"

namespace orvex::launch {

inline constexpr std::string_view kQuarantineDirName = "mods-disabled-by-orvex";

struct QuarantineResult {
  std::vector<std::string> failures;  // in processing order
  std::size_t moved = 0;
};

std::expected<QuarantineResult, error::ContextError> quarantine_unknown_mods(const std::filesystem::path& game_dir,
                                                                             const records::ModpackManifest& manifest,
                                                                             const platform::Clock& clock);

// Every jar below `dir`, depth first in listing order; links are neither listed nor entered.
std::expected<void, error::ContextError> list_files_recursive(const std::filesystem::path& dir,
                                                              std::vector<std::filesystem::path>& out);

// The manifest's "mods/...jar" paths, "\" as "/", ASCII lower case.
void collect_normalized_strings(const std::vector<records::ManifestFile>& files, std::set<std::string>& out);

}  // namespace orvex::launch
