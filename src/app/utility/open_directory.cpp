#include "app/utility/open_directory.hpp"

#include <fmt/format.h>

#include <filesystem>

#include "base/platform/process_spawn.hpp"

namespace orvex::utility {

namespace fs = std::filesystem;

std::expected<void, std::string> open_directory(const paths::AllowedRoots& roots, std::string_view path) {
  auto confined = paths::confine_to_allowed_roots(roots, path, true);
  if (!confined) return std::unexpected(confined.error());
  std::error_code ec;
  if (!fs::is_directory(*confined, ec)) return std::unexpected(fmt::format("Le dossier n'existe pas: {}", path));

  auto code = platform::run_detached(kFolderOpenerProgram, {confined->string()});
  if (!code) return std::unexpected(code.error());
  if (*code != 0) return std::unexpected(fmt::format("Impossible d'ouvrir le dossier {}", path));
  return {};
}

}  // namespace orvex::utility
