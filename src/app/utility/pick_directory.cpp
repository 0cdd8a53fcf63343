#include "app/utility/pick_directory.hpp"

#include "base/text/path_text.hpp"

namespace orvex::utility {

std::expected<std::optional<std::string>, std::string> pick_directory(const FolderChooser& chooser) {
  if (!chooser) {
    return std::unexpected(std::string("Impossible d'ouvrir le selecteur de dossier: no folder chooser available"));
  }
  std::optional<std::string> chosen = chooser();
  if (!chosen || chosen->empty()) return std::nullopt;
  // The page gets UTF-8; only bytes that are not UTF-8 change.
  return text::lossy_utf8(*chosen);
}

}  // namespace orvex::utility
