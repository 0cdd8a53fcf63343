// A game install for the launch tests and benchmarks, made from a fixed seed: a 1.20.1-type version
// record and a Forge-type record inheriting it (libraries ruled for several systems, an old-layout
// natives jar holding a ".so", placeholder arguments, a features-gated "--demo", an "assetIndex" with
// "url" and "sha1"), the jars, the asset index and its objects, mods, and a signed manifest listing
// them all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sync/manifest/manifest.hpp"

namespace orvex::test {

struct LaunchInstallOptions {
  std::uint64_t seed = 16;
  // Plain classpath libraries beyond the fixed ones, each a jar of a size drawn in the range.
  std::size_t extra_libraries = 3;
  std::size_t library_min_bytes = 512;
  std::size_t library_max_bytes = 4096;
  std::size_t mods = 3;
  std::size_t mod_min_bytes = 512;
  std::size_t mod_max_bytes = 4096;
  std::size_t asset_objects = 4;
  // Sizes drawn evenly on a log scale (many small jars, a few large ones, as in a real pack).
  bool log_uniform_sizes = false;
  std::string asset_index_url = "https://piston.game.test/v1/packages/5.json";
  // Copied as the main game jar (the fake game); a generated jar otherwise.
  std::optional<std::filesystem::path> main_jar;
  bool write_asset_index = true;
};

struct LaunchInstall {
  std::filesystem::path root;
  std::string vanilla_id = "1.20.1";
  std::string forge_id = "1.20.1-forge-47.4.20";
  std::string manifest_text;  // signed with the build's test key
  records::ModpackManifest manifest;
  std::string asset_index_id = "5";
  std::string asset_index_bytes;
  std::string asset_index_sha1;
  std::filesystem::path asset_index_path;
  // Relative to libraries/: the two module-path jars of the Forge record.
  std::vector<std::string> module_jars;
  // Manifest paths of every jar and mod written.
  std::vector<std::string> jar_paths;
  std::vector<std::string> mod_paths;
};

LaunchInstall build_launch_install(const std::filesystem::path& root, const LaunchInstallOptions& options = {});

struct ZipEntry {
  std::string name;
  std::string content;  // the link target for a link
  bool symlink = false;
};
void write_zip_entries(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);
// A ZIP file (stored entries) with these names and contents; parents are created.
void write_zip(const std::filesystem::path& file, const std::vector<std::pair<std::string, std::string>>& entries);

// Writes `bytes` to `file`, creating its parents.
void write_file_with_parents(const std::filesystem::path& file, std::string_view bytes);

std::string sha256_hex_of(std::string_view bytes);
std::string sha1_hex_of(std::string_view bytes);

// The version record at versions/<id>/<id>.json replaced by `json_text`.
void write_version_record(const std::filesystem::path& root, std::string_view id, std::string_view json_text);

}  // namespace orvex::test
