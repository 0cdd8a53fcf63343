/*
 * Hands a confined folder to the desktop's opener, stopping at the first step that fails.
 */
#include "app/utility/open_directory.hpp"

#include <fmt/format.h>

#include <filesystem>

#include "base/error/try.hpp"
#include "base/platform/process_spawn.hpp"

namespace orvex::utility {

namespace fs = std::filesystem;

std::expected<void, std::string> open_directory(const paths::AllowedRoots& roots, std::string_view path) {
  const auto confined = ORVEX_TRY(paths::confine_to_allowed_roots(roots, path, true));
  std::error_code ec;
  // A failed lookup also yields false here, so it gets the same refusal as a plain file.
  if (!fs::is_directory(confined, ec)) return std::unexpected(fmt::format("Le dossier n'existe pas: {}", path));

  // The opener receives the confined path, not the caller's text.
  const auto code = ORVEX_TRY(platform::run_detached(kFolderOpenerProgram, {confined.string()}));
  if (code != 0) return std::unexpected(fmt::format("Impossible d'ouvrir le dossier {}", path));
  return {};
}

}  // namespace orvex::utility
