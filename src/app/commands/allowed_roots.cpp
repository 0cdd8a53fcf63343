/*
 * Gathers the folders that path guards accept, reading the install root from the page's store in
 * memory when that store is the one in the given data folder, and from its file otherwise. Nothing
 * is cached here, so each call sees the current setting.
 */
#include "app/commands/allowed_roots.hpp"

#include "app/store/install_root.hpp"
#include "app/store/store_file.hpp"
#include "app/store/store_name.hpp"
#include "app/store/store_registry.hpp"
#include "base/text/unicode_trim.hpp"

namespace orvex::commands {

namespace fs = std::filesystem;

namespace {

// Compares the text only, without touching the disk: "a/./b" equals "a/b", but symbolic links are
// not resolved.
bool same_file_path(const fs::path& a, const fs::path& b) { return a.lexically_normal() == b.lexically_normal(); }

std::optional<std::string> untrimmed_setting(const fs::path& data_dir) {
  const fs::path file = data_dir / store::kPageStoreFile;
  // The process's stores live in the user's data folder; a handle pointing elsewhere (tests, a
  // second data folder) has no store in memory, only its file.
  store::StoreRegistry& stores = store::process_stores();
  if (auto open_file = stores.file_path(store::kPageStoreFile);
      open_file && same_file_path(*open_file, file) && stores.find(store::kPageStoreFile)) {
    return store::persisted_install_root(stores);
  }
  auto data = store::read_store_file(file);
  if (!data) return std::nullopt;
  auto settings = data->find("settings");
  if (settings == data->end()) return std::nullopt;
  return store::install_root_of_settings(settings->second);
}

}  // namespace

std::optional<std::string> install_root_setting(const fs::path& data_dir) {
  auto raw = untrimmed_setting(data_dir);
  if (!raw) return std::nullopt;
  std::string_view trimmed = text::trim_unicode_whitespace(*raw);
  if (trimmed.empty()) return std::nullopt;
  // The trimmed view points into raw, which ends with this function, so the result must be a copy.
  return std::string(trimmed);
}

paths::AllowedRoots allowed_roots(const AppHandle& app) {
  paths::AllowedRoots roots{app.data_dir(), std::nullopt};
  // Without a data folder there is no store to read, so the install root stays empty too.
  if (roots.data_dir) {
    if (auto setting = install_root_setting(*roots.data_dir)) roots.install_root = fs::path(std::move(*setting));
  }
  return roots;
}

}  // namespace orvex::commands
