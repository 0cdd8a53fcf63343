#include "app/store/store_commands.hpp"

#include <fmt/format.h>

#include "app/store/store_name.hpp"
#include "base/runtime/no_destructor.hpp"

namespace orvex::store {

StoreCommands::StoreCommands(StoreRegistry& stores, std::set<std::string, std::less<>> page_files)
    : stores_(stores), page_files_(std::move(page_files)) {}

std::expected<void, std::string> StoreCommands::check_page_file(const std::string& path) const {
  if (auto checked = check_store_name(path); !checked) return checked;
  if (!page_files_.contains(path)) return std::unexpected(fmt::format("store file {} is not open to the page", path));
  return {};
}

std::expected<std::shared_ptr<Store>, std::string> StoreCommands::store_of(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = store_of_rid_.find(rid);
  if (it == store_of_rid_.end()) return std::unexpected(fmt::format("resource id {} is invalid", rid));
  return it->second;
}

std::expected<std::uint32_t, std::string> StoreCommands::load(const std::string& path) {
  if (auto checked = check_page_file(path); !checked) return std::unexpected(std::move(checked.error()));
  auto store = stores_.open(path);
  if (!store) return std::unexpected(std::move(store.error()));
  std::lock_guard lock(mutex_);
  auto [it, added] = rid_of_file_.try_emplace(path, next_rid_);
  if (added) {
    store_of_rid_.emplace(next_rid_, std::move(*store));
    ++next_rid_;
  }
  return it->second;
}

std::expected<std::optional<std::uint32_t>, std::string> StoreCommands::get_store(const std::string& path) {
  if (auto checked = check_page_file(path); !checked) return std::unexpected(std::move(checked.error()));
  std::lock_guard lock(mutex_);
  auto it = rid_of_file_.find(path);
  if (it == rid_of_file_.end()) return std::nullopt;
  return it->second;
}

std::expected<json::Value, std::string> StoreCommands::get(std::uint32_t rid, const std::string& key) {
  auto store = store_of(rid);
  if (!store) return std::unexpected(std::move(store.error()));
  auto value = (*store)->get(key);
  const bool exists = value.has_value();
  return json::Value(json::Array{value ? std::move(*value) : json::Value(), json::Value(exists)});
}

std::expected<void, std::string> StoreCommands::set(std::uint32_t rid, const std::string& key, json::Value value) {
  auto store = store_of(rid);
  if (!store) return std::unexpected(std::move(store.error()));
  (*store)->set(key, std::move(value));
  return {};
}

std::expected<bool, std::string> StoreCommands::has(std::uint32_t rid, const std::string& key) {
  auto store = store_of(rid);
  if (!store) return std::unexpected(std::move(store.error()));
  return (*store)->has(key);
}

std::expected<bool, std::string> StoreCommands::remove(std::uint32_t rid, const std::string& key) {
  auto store = store_of(rid);
  if (!store) return std::unexpected(std::move(store.error()));
  return (*store)->remove(key);
}

std::expected<std::vector<std::string>, std::string> StoreCommands::keys(std::uint32_t rid) {
  auto store = store_of(rid);
  if (!store) return std::unexpected(std::move(store.error()));
  return (*store)->keys();
}

std::expected<void, std::string> StoreCommands::save(std::uint32_t rid) {
  auto store = store_of(rid);
  if (!store) return std::unexpected(std::move(store.error()));
  return (*store)->save();
}

void add_store_commands(commands::CommandTable& table, StoreCommands& store) {
  using commands::Mode;
  using Rid = std::uint32_t;
  table.add("load", Mode::sync, {"path"}, [&store](const std::string& path) { return store.load(path); });
  table.add("get_store", Mode::sync, {"path"}, [&store](const std::string& path) { return store.get_store(path); });
  table.add("get", Mode::sync, {"rid", "key"},
            [&store](Rid rid, const std::string& key) { return store.get(rid, key); });
  table.add("set", Mode::sync, {"rid", "key", "value"}, [&store](Rid rid, const std::string& key, json::Value value) {
    return store.set(rid, key, std::move(value));
  });
  table.add("has", Mode::sync, {"rid", "key"},
            [&store](Rid rid, const std::string& key) { return store.has(rid, key); });
  table.add("delete", Mode::sync, {"rid", "key"},
            [&store](Rid rid, const std::string& key) { return store.remove(rid, key); });
  table.add("keys", Mode::sync, {"rid"}, [&store](Rid rid) { return store.keys(rid); });
  table.add("save", Mode::sync, {"rid"}, [&store](Rid rid) { return store.save(rid); });
  for (const char* name : {"clear", "reset", "values", "entries", "length", "reload"}) {
    table.add(name, Mode::sync, [name]() -> std::expected<void, std::string> {
      return std::unexpected(fmt::format("store command {} is not available", name));
    });
  }
}

StoreCommands& page_store_commands() {
  // Never destroyed, like the stores it hands out.
  static runtime::NoDestructor<StoreCommands> commands(process_stores());
  return *commands;
}

}  // namespace orvex::store
