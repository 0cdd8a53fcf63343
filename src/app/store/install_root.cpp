/*
 * Finds the player's installation folder through one member lookup, fed from the open store's
 * memory or else from the store file. An open store has the last word: when it holds no settings,
 * the file is not consulted.
 */
#include "app/store/install_root.hpp"

#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "app/store/store_file.hpp"
#include "app/store/store_name.hpp"

namespace orvex::store {

std::optional<std::string> install_root_of_settings(const json::Value& settings) {
  const json::Value* general = settings.find("general");
  if (general == nullptr) return std::nullopt;
  const auto root = general->string_member("installRoot");
  if (!root) return std::nullopt;
  return std::string(*root);
}

std::optional<std::string> persisted_install_root(const StoreRegistry& stores) {
  if (auto store = stores.find(kPageStoreFile)) {
    auto settings = store->get("settings");
    return settings ? install_root_of_settings(*settings) : std::nullopt;
  }
  auto file = stores.file_path(kPageStoreFile);
  if (!file) return std::nullopt;
  // Reads without Store::open, so no timer thread starts and the setting aside that open does for
  // a damaged file does not happen here.
  auto data = read_store_file(*file);
  if (!data) {
    log::debug(log::kStoreTarget, "installRoot not read: {}", data.error().text);
    return std::nullopt;
  }
  auto settings = data->find("settings");
  return settings == data->end() ? std::nullopt : install_root_of_settings(settings->second);
}

std::optional<std::string> persisted_install_root() { return persisted_install_root(process_stores()); }

}  // namespace orvex::store
