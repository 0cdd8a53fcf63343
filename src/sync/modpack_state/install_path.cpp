#include "sync/modpack_state/install_path.hpp"

#include <filesystem>
#include <optional>
#include <system_error>

#include "base/error/try.hpp"
#include "base/text/path_text.hpp"
#include "sync/modpack_state/pack_version.hpp"
#include "sync/paths/path_guards.hpp"
#include "sync/verify/local_install_manifest.hpp"
#include "sync/verify/local_install_record.hpp"

namespace orvex::modpack_state {

namespace fs = std::filesystem;

namespace {

// The install record at the top of `dir`; none when missing, unreadable or not a valid record.
std::optional<records::LocalInstallManifest> read_local_install_manifest_at(const fs::path& dir) {
  auto record = verify::read_local_install_manifest(verify::local_install_record_path(dir));
  if (!record) return std::nullopt;
  return std::move(*record);
}

struct Candidate {
  fs::path dir;
  records::LocalInstallManifest record;
  bool exact = false;  // its version is the requested one
};

// Exact before inexact, then the later `updatedAt` text, then the higher version; a full tie keeps
// the one listed first.
bool ranks_above(const Candidate& c, const Candidate& best) {
  if (c.exact != best.exact) return c.exact;
  if (c.record.updatedAt != best.record.updatedAt) return c.record.updatedAt > best.record.updatedAt;
  switch (compare_pack_versions(c.record.version, best.record.version)) {
    case PackVersionOrder::greater:
      return true;
    case PackVersionOrder::unparseable:
      return c.record.version > best.record.version;
    default:
      return false;
  }
}

// The best sibling of `current` holding an install of `request.manifestId`; none when there is no
// such sibling or the parent cannot be listed.
std::optional<fs::path> best_sibling(const fs::path& current, const records::ModpackPathRequest& request) {
  if (!current.has_relative_path() || current.parent_path() == current) return std::nullopt;
  std::error_code ec;
  fs::directory_iterator it(current.parent_path(), ec);
  if (ec) return std::nullopt;

  std::optional<Candidate> best;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code entry_ec;
    // A link (or anything the launcher did not create as a folder) is never followed.
    const fs::file_status status = entry.symlink_status(entry_ec);
    if (entry_ec || !fs::is_directory(status)) continue;
    if (entry.path() == current) continue;
    // The confinement reads a backslash as a separator, so such a name would not come back as itself.
    if (entry.path().filename().string().find('\\') != std::string::npos) continue;

    auto record = read_local_install_manifest_at(entry.path());
    if (!record || record->manifestId != request.manifestId) continue;
    Candidate candidate{entry.path(), std::move(*record), false};
    candidate.exact = candidate.record.version == request.version;
    if (!best || ranks_above(candidate, *best)) best = std::move(candidate);
  }
  if (!best) return std::nullopt;
  return std::move(best->dir);
}

}  // namespace

std::expected<std::string, std::string> resolve_modpack_install_dir(const paths::AllowedRoots& roots,
                                                                   const records::ModpackPathRequest& request) {
  // A trailing separator does not hide the last component.
  fs::path current = ORVEX_TRY(paths::confine_to_allowed_roots(roots, request.preferredPath, false));
  if (!current.has_filename() && current.has_relative_path()) current = current.parent_path();
  if (current.filename() != kStableDirName) {
    return std::unexpected(std::string("Chemin modpack stable invalide : composant current attendu."));
  }

  fs::path chosen = current;
  const auto own = read_local_install_manifest_at(current);
  if (!own || own->manifestId != request.manifestId) {
    if (auto sibling = best_sibling(current, request)) chosen = std::move(*sibling);
  }

  std::error_code ec;
  const bool exists = fs::exists(chosen, ec);
  const auto final_path = ORVEX_TRY(paths::confine_to_allowed_roots(roots, chosen.string(), exists && !ec));
  return text::lossy_path_text(final_path);
}

}  // namespace orvex::modpack_state
