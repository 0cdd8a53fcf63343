// `last-signed-manifest.json` in the data folder: the last signed manifest a synchronisation
// accepted, for the page to fall back on when the backend cannot be reached. Checked against the
// build's manifest key both before it is stored and when it is read back.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/platform/clock.hpp"
#include "base/platform/dirs.hpp"
#include "sync/modpack_state/cached_manifest_result.hpp"

namespace orvex::modpack_state {

inline constexpr std::string_view kCachedManifestFileName = "last-signed-manifest.json";

// The cache file in `data_dir`; creates the data folder when missing.
std::expected<std::filesystem::path, std::string> cached_manifest_path(const platform::DataDir& data_dir);

// Replaces the cache with `raw` for `platform` (temporary file and rename), stamped with the
// clock's time. Refuses a text whose signature does not verify.
std::expected<void, std::string> write_cached_signed_manifest(const platform::DataDir& data_dir,
                                                              std::string_view platform, std::string_view raw,
                                                              const platform::Clock& clock = platform::system_clock());

// The cached manifest, verified again. One stored for another platform is still given when at
// least one of its files applies to `platform`; the result names the stored platform.
std::expected<records::CachedManifestResult, std::string> load_cached_signed_manifest(
    const platform::DataDir& data_dir, std::string_view platform);

}  // namespace orvex::modpack_state
