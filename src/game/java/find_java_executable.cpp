/*
 * Looks for the launcher in the root first, then in each direct subfolder, and goes no deeper.
 * File-system errors are not reported: they read as nothing found.
 */
#include "game/java/find_java_executable.hpp"

#include <string>
#include <system_error>

#include "base/platform/platform_identity.hpp"

namespace orvex::java {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> in_layouts(const fs::path& root) {
  const std::string executable(platform::java_platform.executable);
  if (fs::path plain = root / "bin" / executable; path_exists(plain)) return plain;
  if (fs::path bundle = root / "Contents" / "Home" / "bin" / executable; path_exists(bundle)) return bundle;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> find_java_executable(const fs::path& root) {
  if (auto found = in_layouts(root)) return found;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return std::nullopt;
  // Directory order is unspecified, so with several matching subfolders whichever comes first
  // wins.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::nullopt;
    std::error_code kind;
    // An entry whose kind cannot be read is skipped and the search goes on.
    if (!it->is_directory(kind) || kind) continue;
    if (auto found = in_layouts(it->path())) return found;
  }
  return std::nullopt;
}

bool path_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace orvex::java
