#include "app/update/update_settings.hpp"

#include "base/platform/dirs.hpp"

namespace orvex::update {

std::expected<std::filesystem::path, std::string> update_folder(const UpdateSettings& settings) {
  if (settings.update_dir) return *settings.update_dir;
  auto runtime = platform::runtime_dir();
  if (!runtime) return std::unexpected(runtime.error());
  return *runtime / "orvex-update";
}

std::expected<std::filesystem::path, std::string> backup_root(const UpdateSettings& settings) {
  if (settings.backup_root) return *settings.backup_root;
  if (auto local = platform::local_data_dir()) return *local / "orvex" / "backup";
  auto runtime = platform::runtime_dir();
  if (!runtime) return std::unexpected(runtime.error());
  return *runtime / "orvex" / "backup";
}

}  // namespace orvex::update
