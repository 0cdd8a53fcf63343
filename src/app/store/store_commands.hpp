// The store commands as the page calls them ("plugin:store|" + name, routed here with the bare
// name), over JSON arguments, in the shapes of the usual store plugin:
//
//   load      {path}             -> rid (number); the same rid for the same file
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
#include <set>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "app/store/store_name.hpp"
#include "app/store/store_registry.hpp"

namespace orvex::store {

class StoreCommands {
 public:
  // `page_files`: the bare names the page may open.
  explicit StoreCommands(StoreRegistry& stores,
                         std::set<std::string, std::less<>> page_files = {std::string(page_store_file)});

  // Runs `command` (bare name) with `args`; an error is the text the page's call fails with.
  std::expected<json::Value, std::string> call(std::string_view command, const json::Value& args);

  std::expected<json::Value, std::string> load(const json::Value& args);
  std::expected<json::Value, std::string> get_store(const json::Value& args);
  std::expected<json::Value, std::string> get(const json::Value& args);
  std::expected<json::Value, std::string> set(const json::Value& args);
  std::expected<json::Value, std::string> has(const json::Value& args);
  std::expected<json::Value, std::string> remove(const json::Value& args);  // "delete"
  std::expected<json::Value, std::string> keys(const json::Value& args);
  std::expected<json::Value, std::string> save(const json::Value& args);

 private:
  std::expected<std::string, std::string> page_file(std::string_view command, const json::Value& args) const;
  std::expected<std::shared_ptr<Store>, std::string> store_of(std::string_view command, const json::Value& args) const;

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
