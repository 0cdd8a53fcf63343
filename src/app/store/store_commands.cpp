#include "app/store/store_commands.hpp"

#include <fmt/format.h>

#include "base/records/command_arg.hpp"
#include "app/store/store_name.hpp"

namespace orvex::store {

StoreCommands::StoreCommands(StoreRegistry& stores, std::set<std::string, std::less<>> page_files)
    : stores_(stores), page_files_(std::move(page_files)) {}

std::expected<json::Value, std::string> StoreCommands::call(std::string_view command, const json::Value& args) {
  if (command == "load") return load(args);
  if (command == "get_store") return get_store(args);
  if (command == "get") return get(args);
  if (command == "set") return set(args);
  if (command == "has") return has(args);
  if (command == "delete") return remove(args);
  if (command == "keys") return keys(args);
  if (command == "save") return save(args);
  // The other granted store commands (clear, reset, values, entries, length, reload): the page
  // never calls them.
  return std::unexpected(fmt::format("store command {} is not available", command));
}

std::expected<std::string, std::string> StoreCommands::page_file(std::string_view command,
                                                                 const json::Value& args) const {
  auto path = records::read_arg<std::string>(command, "path", args);
  if (!path) return path;
  if (auto checked = check_store_name(*path); !checked) return std::unexpected(std::move(checked.error()));
  if (!page_files_.contains(*path)) {
    return std::unexpected(fmt::format("store file {} is not open to the page", *path));
  }
  return path;
}

std::expected<std::shared_ptr<Store>, std::string> StoreCommands::store_of(std::string_view command,
                                                                           const json::Value& args) const {
  auto rid = records::read_arg<std::uint32_t>(command, "rid", args);
  if (!rid) return std::unexpected(std::move(rid.error()));
  std::lock_guard lock(mutex_);
  auto it = store_of_rid_.find(*rid);
  if (it == store_of_rid_.end()) return std::unexpected(fmt::format("resource id {} is invalid", *rid));
  return it->second;
}

std::expected<json::Value, std::string> StoreCommands::load(const json::Value& args) {
  auto name = page_file("load", args);
  if (!name) return std::unexpected(std::move(name.error()));
  auto store = stores_.open(*name);
  if (!store) return std::unexpected(std::move(store.error()));
  std::lock_guard lock(mutex_);
  auto [it, added] = rid_of_file_.try_emplace(*name, next_rid_);
  if (added) {
    store_of_rid_.emplace(next_rid_, std::move(*store));
    ++next_rid_;
  }
  return json::Value(it->second);
}

std::expected<json::Value, std::string> StoreCommands::get_store(const json::Value& args) {
  auto name = page_file("get_store", args);
  if (!name) return std::unexpected(std::move(name.error()));
  std::lock_guard lock(mutex_);
  auto it = rid_of_file_.find(*name);
  if (it == rid_of_file_.end()) return json::Value();
  return json::Value(it->second);
}

std::expected<json::Value, std::string> StoreCommands::get(const json::Value& args) {
  auto store = store_of("get", args);
  if (!store) return std::unexpected(std::move(store.error()));
  auto key = records::read_arg<std::string>("get", "key", args);
  if (!key) return std::unexpected(std::move(key.error()));
  auto value = (*store)->get(*key);
  const bool exists = value.has_value();
  return json::Value(json::Array{value ? std::move(*value) : json::Value(), json::Value(exists)});
}

std::expected<json::Value, std::string> StoreCommands::set(const json::Value& args) {
  auto store = store_of("set", args);
  if (!store) return std::unexpected(std::move(store.error()));
  auto key = records::read_arg<std::string>("set", "key", args);
  if (!key) return std::unexpected(std::move(key.error()));
  auto value = records::read_arg<json::Value>("set", "value", args);
  if (!value) return std::unexpected(std::move(value.error()));
  (*store)->set(*key, std::move(*value));
  return json::Value();
}

std::expected<json::Value, std::string> StoreCommands::has(const json::Value& args) {
  auto store = store_of("has", args);
  if (!store) return std::unexpected(std::move(store.error()));
  auto key = records::read_arg<std::string>("has", "key", args);
  if (!key) return std::unexpected(std::move(key.error()));
  return json::Value((*store)->has(*key));
}

std::expected<json::Value, std::string> StoreCommands::remove(const json::Value& args) {
  auto store = store_of("delete", args);
  if (!store) return std::unexpected(std::move(store.error()));
  auto key = records::read_arg<std::string>("delete", "key", args);
  if (!key) return std::unexpected(std::move(key.error()));
  return json::Value((*store)->remove(*key));
}

std::expected<json::Value, std::string> StoreCommands::keys(const json::Value& args) {
  auto store = store_of("keys", args);
  if (!store) return std::unexpected(std::move(store.error()));
  json::Array out;
  for (auto& key : (*store)->keys()) out.emplace_back(std::move(key));
  return json::Value(std::move(out));
}

std::expected<json::Value, std::string> StoreCommands::save(const json::Value& args) {
  auto store = store_of("save", args);
  if (!store) return std::unexpected(std::move(store.error()));
  if (auto saved = (*store)->save(); !saved) return std::unexpected(std::move(saved.error()));
  return json::Value();
}

StoreCommands& page_store_commands() {
  // Never destroyed, like the stores it hands out.
  alignas(StoreCommands) static unsigned char storage[sizeof(StoreCommands)];
  static StoreCommands* const commands = std::construct_at(reinterpret_cast<StoreCommands*>(storage), process_stores());
  return *commands;
}

}  // namespace orvex::store
