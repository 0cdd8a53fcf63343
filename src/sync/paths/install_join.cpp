// safe_join_install_path: a relative path from a manifest or the local record under an install root.
#include <fmt/format.h>

#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::paths {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> safe_join_install_path(const fs::path& root, std::string_view relative) {
  // These name the root itself, which comes back as given, neither resolved nor checked for
  // existence.
  if (relative.empty() || relative == ".") return root;

  // "\" is an ordinary byte in a Linux name: the normalised text is what gets joined.
  const std::string normalized = normalize_separators(relative);
  const fs::path joined = root / normalized;
  auto traversal = [&] {
    return std::unexpected(fmt::format("Tentative de path traversal bloquee: {}", joined.string()));
  };
  if (!is_safe_relative(normalized)) {
    return traversal();
  }

  std::error_code ec;
  const fs::path canonical_root = fs::canonical(root, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("Dossier racine inaccessible: {} ({})", root.string(), platform::os_error_text(ec)));
  }

  // An existing entry is returned in resolved form, so the caller works on the link's target and
  // not on the link.
  if (entry_exists(joined)) {
    fs::path resolved = fs::canonical(joined, ec);
    if (ec) {
      return std::unexpected(
          fmt::format("Chemin inaccessible: {} ({})", joined.string(), platform::os_error_text(ec)));
    }
    if (lies_under(resolved, canonical_root)) return resolved;
    return traversal();
  }

  // canonical() fails on a path that does not exist yet, so the deepest existing folder above it
  // is judged in its place.
  auto ancestor = nearest_existing_ancestor(joined);
  if (!ancestor) return traversal();
  fs::path resolved = fs::canonical(*ancestor, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("Chemin parent inaccessible: {} ({})", ancestor->string(), platform::os_error_text(ec)));
  }
  // The unresolved join is returned, since resolved names only the ancestor and lacks the parts
  // still to be created.
  if (lies_under(resolved, canonical_root)) return joined;
  return traversal();
}

}  // namespace orvex::paths
