/*
 * Deletes the leftovers of earlier updates found next to an install. The cleanup lists the parent
 * folder and lets the name test decide on each entry, so nothing is touched unless its name
 * extends the install's own.
 */
#include "app/launcher_install/launcher_backups.hpp"

#include <system_error>

#include "base/text/path_text.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/remove_quietly.hpp"

namespace orvex::launcher_install {

namespace fs = std::filesystem;

bool is_launcher_backup_name(std::string_view entry, std::string_view name) {
  if (!entry.starts_with(name)) return false;
  const std::string_view rest = entry.substr(name.size());
  // For the name `orvex`, `orvex.old-2` leaves `.old-2` and matches, while `orvex.older` leaves
  // `.older` and does not.
  return rest == ".old" || rest == ".bak" || rest.starts_with(".old-") || rest.starts_with(".bak-");
}

void cleanup_old_launcher_backups(const fs::path& path) {
  const auto parent = text::parent_part(path);
  const auto name = text::file_name_part(path);
  if (!parent || !name || !text::is_valid_utf8(name->native())) return;

  std::error_code error;
  // An empty path cannot be opened as a folder, so the working directory is listed instead.
  fs::directory_iterator it(parent->empty() ? fs::path(".") : *parent, error);
  if (error) return;
  // A failed increment ends the loop without throwing; backups not reached yet stay.
  for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
    const fs::path entry = it->path();
    if (!is_launcher_backup_name(text::lossy_path_text(entry.filename()), name->native())) continue;
    log::info(log::kInstallTarget, "Cleaning up old launcher backup: {}", text::lossy_path_text(entry));
    std::error_code ignored;
    // A link to a folder is removed as a link: its target belongs to someone else.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      platform::remove_all_quietly(entry);
    } else {
      platform::remove_quietly(entry);
    }
  }
}

}  // namespace orvex::launcher_install
