// What the staging tests share: manifest entries for given contents, and looks at what is where.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/hashing/file_sha256.hpp"
#include "sync/manifest/manifest_sections.hpp"
#include "support/temp_dir.hpp"

namespace orvex::staging::testing {

namespace fs = std::filesystem;

// rel -> content of every regular file under `dir` (rel with "/"), skipping the launcher's own
// `.orvex-*` folders at the top; folders appear with the content "<dir>".
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), dir).generic_string();
    if (it.depth() == 0 && rel.starts_with(".orvex-")) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    out[rel] = it->is_directory() ? "<dir>" : test::read_whole_file(it->path());
  }
  return out;
}

// The content of `file`, or nothing when there is no regular file there.
inline std::optional<std::string> content_of(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The manifest entry for `content` at `path`.
inline records::ManifestFile entry_for(std::string path, std::string_view content) {
  test::TempDir scratch;
  const auto file = scratch.write_file("f", content);
  records::ManifestFile entry;
  entry.path = std::move(path);
  entry.sha256 = hashing::file_sha256_hex(file).value();
  entry.size = content.size();
  entry.url = "https://cdn.orvex.test/" + entry.path;
  return entry;
}

// The entries directly inside `dir` (none when it is missing).
inline std::vector<fs::path> children_of(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& child : fs::directory_iterator(dir, ec)) out.push_back(child.path());
  return out;
}

}  // namespace orvex::staging::testing
