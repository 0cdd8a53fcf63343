// The store commands as the page calls them ("plugin:store|" + name; the entries below carry the
// bare name, which their argument errors give), in the shapes of the usual store plugin
// (registered by commands::add_store_commands):
//
//   load      {path}             -> rid (number); the same rid for the same file. Once, when the
//                                   file was damaged and set aside: {rid, reset: true}
//   get_store {path}             -> rid, or null when that file is not open
//   get       {rid, key}         -> [value or null, exists]
//   set       {rid, key, value}  -> null        (written 100 ms after the last change)
//   has       {rid, key}         -> boolean
//   delete    {rid, key}         -> boolean     (whether the key was there)
//   keys      {rid}              -> [text, …]
//   save      {rid}              -> null        (written now)
//
// Other option keys of `load` (autoSave, defaults, …) are accepted and not used: the one instance
// per file keeps the delay it was built with. The page may open only its own store file.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/store_name.hpp"
#include "app/store/store_registry.hpp"
#include "base/json/value.hpp"

namespace orvex::store {

class StoreCommands {
 public:
  // `page_files`: the bare names the page may open.
  explicit StoreCommands(StoreRegistry& stores,
                         std::set<std::string, std::less<>> page_files = {std::string(kPageStoreFile)});

  std::expected<json::Value, std::string> load(const std::string& path);
  std::expected<std::optional<std::uint32_t>, std::string> get_store(const std::string& path);
  std::expected<json::Value, std::string> get(std::uint32_t rid, const std::string& key);
  std::expected<void, std::string> set(std::uint32_t rid, const std::string& key, json::Value value);
  std::expected<bool, std::string> has(std::uint32_t rid, const std::string& key);
  std::expected<bool, std::string> remove(std::uint32_t rid, const std::string& key);  // "delete"
  std::expected<std::vector<std::string>, std::string> keys(std::uint32_t rid);
  std::expected<void, std::string> save(std::uint32_t rid);

 private:
  std::expected<void, std::string> check_page_file(const std::string& path) const;
  std::expected<std::shared_ptr<Store>, std::string> store_of(std::uint32_t rid) const;

  StoreRegistry& stores_;
  const std::set<std::string, std::less<>> page_files_;
  mutable std::mutex mutex_;
  std::map<std::string, std::uint32_t, std::less<>> rid_of_file_;
  std::map<std::uint32_t, std::shared_ptr<Store>> store_of_rid_;
  std::uint32_t next_rid_ = 1;
};

// The page's store commands over process_stores().
StoreCommands& page_store_commands();

}  // namespace orvex::store
