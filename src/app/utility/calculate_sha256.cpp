#include "app/utility/calculate_sha256.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>

#include "base/hashing/file_sha256.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::utility {

namespace fs = std::filesystem;

std::expected<std::string, std::string> calculate_sha256(const platform::DataDir& data_dir, std::string_view path) {
  if (!data_dir) return std::unexpected(fmt::format("app_data_dir unavailable: {}", data_dir.error()));
  std::error_code ec;
  const fs::path canonical_data = fs::canonical(*data_dir, ec);
  if (ec) return std::unexpected(fmt::format("Chemin app_data inaccessible: {}", platform::os_error_text(ec)));

  const fs::path requested{std::string(path)};
  const bool exists = paths::entry_exists(requested);
  fs::path resolved;
  if (exists) {
    resolved = fs::canonical(requested, ec);
    if (ec) return std::unexpected(fmt::format("Chemin inaccessible: {}", platform::os_error_text(ec)));
  } else if (auto ancestor = paths::nearest_existing_ancestor(requested)) {
    resolved = fs::canonical(*ancestor, ec);
    if (ec) resolved = canonical_data;
  } else {
    resolved = canonical_data;
  }
  if (!paths::lies_under(resolved, canonical_data)) {
    return std::unexpected(fmt::format(
        "Chemin non autorisé pour le calcul SHA-256: {}. Le fichier doit être dans le répertoire du launcher.", path));
  }
  // The checked canonical path is what gets read: the text as given could name another file by the
  // time it is opened. A missing file fails as opening it would.
  if (!exists) return std::unexpected(platform::os_error_text(ENOENT));
  return hashing::file_sha256_hex(resolved);
}

}  // namespace orvex::utility
