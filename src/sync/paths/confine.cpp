// confine_to_allowed_roots: a whole path from the page, kept inside the launcher's own folders.
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/text/path_text.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/os_error.hpp"

namespace orvex::paths {

namespace fs = std::filesystem;

namespace {


// Resolved on every call, so a change of the setting counts at the next confinement.
std::vector<fs::path> canonical_roots(const fs::path& data_dir, const std::optional<fs::path>& setting) {
  std::vector<fs::path> roots;
  std::error_code ec;
  if (fs::path canonical = fs::canonical(data_dir, ec); !ec) roots.push_back(std::move(canonical));

  // A setting holding a NUL names no folder: the system would resolve a shorter one.
  if (!setting || text::holds_nul(setting->native())) return roots;
  fs::path install_root = fs::canonical(*setting, ec);
  if (ec) return roots;
  if (!install_root.has_relative_path()) {
    log::warn(log::kPathsTarget,
              "installRoot persisté = racine du système ({}) — ignoré comme racine de confinement (sécu F4).",
              install_root.string());
    return roots;
  }
  if (std::find(roots.begin(), roots.end(), install_root) == roots.end()) roots.push_back(std::move(install_root));
  return roots;
}

}  // namespace

std::expected<fs::path, std::string> confine_to_allowed_roots(const AllowedRoots& allowed, std::string_view path,
                                                              bool must_exist) {
  // "\" is read as a separator, as the page may hand over a path typed the Windows way.
  const fs::path given(normalize_separators(path));
  fs::path requested;
  for (const fs::path& component : given) {
    if (component == "..") return std::unexpected(fmt::format("Chemin refusé (remontée '..' interdite): {}", path));
    if (component != ".") requested /= component;
  }
  // The system reads a path only up to a NUL: what would be confined is not what would be used.
  if (text::holds_nul(path)) {
    return std::unexpected(fmt::format("Chemin hors des dossiers autorisés du launcher: {}", path));
  }

  const platform::DataDir& data_dir = allowed.data_dir;
  if (!data_dir) return std::unexpected(fmt::format("app_data_dir unavailable: {}", data_dir.error()));
  std::error_code ec;
  fs::create_directories(*data_dir, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  for (const char* sub : {"java", "modpacks", "profiles", "cache", "logs"}) {
    std::error_code ignored;
    fs::create_directories(*data_dir / sub, ignored);
  }

  const std::vector<fs::path> roots = canonical_roots(*data_dir, allowed.install_root);
  if (roots.empty()) return std::unexpected(std::string("Aucune racine autorisée disponible pour la confinement des chemins."));

  if (must_exist && !fs::exists(requested, ec)) {
    return std::unexpected(fmt::format("Le chemin n'existe pas: {}", path));
  }

  fs::path candidate;
  // A dangling link counts as present, so its canonicalisation fails rather than its parent passing.
  if (entry_exists(requested)) {
    candidate = fs::canonical(requested, ec);
    if (ec) return std::unexpected(fmt::format("Chemin inaccessible: {} ({})", path, platform::os_error_text(ec)));
  } else {
    auto ancestor = nearest_existing_ancestor(requested);
    if (!ancestor) return std::unexpected(fmt::format("Chemin hors des dossiers autorisés du launcher: {}", path));
    candidate = fs::canonical(*ancestor, ec);
    if (ec) {
      return std::unexpected(
          fmt::format("Chemin parent inaccessible: {} ({})", ancestor->string(), platform::os_error_text(ec)));
    }
    candidate /= requested.lexically_relative(*ancestor);
  }

  for (const fs::path& root : roots) {
    if (lies_under(candidate, root)) return candidate;
  }
  return std::unexpected(fmt::format(
      "Chemin hors des dossiers autorisés du launcher: {}. Le chemin doit être dans le répertoire du launcher ou le "
      "dossier d'installation choisi.",
      path));
}

}  // namespace orvex::paths
