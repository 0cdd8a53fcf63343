/*
 * Chooses the folders for the download and the backups: a path given in the settings wins,
 * otherwise a default is built under the platform's folders.
 */
#include "app/update/update_settings.hpp"

#include "base/error/try.hpp"
#include "base/platform/dirs.hpp"

namespace orvex::update {

std::expected<std::filesystem::path, std::string> update_folder(const UpdateSettings& settings) {
  if (settings.update_dir) return *settings.update_dir;
  return ORVEX_TRY(platform::runtime_dir()) / "orvex-update";
}

std::expected<std::filesystem::path, std::string> backup_root(const UpdateSettings& settings) {
  if (settings.backup_root) return *settings.backup_root;
  // A missing local data folder is no error; only the runtime folder's failure reaches the caller.
  if (auto local = platform::local_data_dir()) return *local / "orvex" / "backup";
  return ORVEX_TRY(platform::runtime_dir()) / "orvex" / "backup";
}

}  // namespace orvex::update
