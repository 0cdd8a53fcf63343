// transfer_safe_join: a relative path from a manifest entry or a bundle entry under a download folder.
#include <fmt/format.h>

#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::paths {

namespace fs = std::filesystem;

// Decides on canonical forms, not on text alone: the root is made and resolved first, then the
// entry itself, or its closest existing ancestor, is resolved and must lie under it. A link inside
// the folder that leads elsewhere is thus refused.
std::expected<fs::path, std::string> transfer_safe_join(const fs::path& root, std::string_view relative) {
  auto root_error = [&](const std::error_code& ec) {
    return std::unexpected(
        fmt::format("Dossier racine inaccessible: {} ({})", root.string(), platform::os_error_text(ec)));
  };
  std::error_code ec;
  if (!fs::exists(root, ec)) {
    fs::create_directories(root, ec);
    if (ec) return root_error(ec);
  }
  // Comes after the creation above, since fs::canonical fails on a path that does not exist.
  const fs::path canonical_root = fs::canonical(root, ec);
  if (ec) return root_error(ec);

  const std::string normalized = normalize_separators(relative);
  // Checked before the join: with an absolute right side, operator/ drops the root, so "/dl" /
  // "/etc/x" gives "/etc/x".
  if (normalized.starts_with('/')) return std::unexpected(fmt::format("chemin absolu rejete: {}", normalized));
  // The rule's leading "/" never fires here: an absolute path is told apart just above, under its
  // own text.
  if (!is_safe_relative(normalized)) {
    return std::unexpected(fmt::format("path traversal bloque: {}", normalized));
  }

  const fs::path joined = canonical_root / normalized;
  if (entry_exists(joined)) {
    fs::path resolved = fs::canonical(joined, ec);
    if (ec) {
      return std::unexpected(
          fmt::format("impossible de resoudre {}: {}", joined.string(), platform::os_error_text(ec)));
    }
    if (lies_under(resolved, canonical_root)) return resolved;
    return std::unexpected(fmt::format("path traversal bloque: {}", joined.string()));
  }

  auto blocked = [&] { return std::unexpected(fmt::format("path traversal blocked: {}", joined.string())); };
  // With nothing at the path to resolve, its ancestor is judged: for "a/b/c.bin" with only "a"
  // present, "a" is resolved.
  auto ancestor = nearest_existing_ancestor(joined);
  if (!ancestor) return blocked();
  fs::path resolved = fs::canonical(*ancestor, ec);
  if (ec) return std::unexpected(fmt::format("dossier parent inaccessible: {}", ancestor->string()));
  // A new file is answered as joined, an existing entry as resolved.
  if (lies_under(resolved, canonical_root)) return joined;
  return blocked();
}

}  // namespace orvex::paths
