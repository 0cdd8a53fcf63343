/*
 * Maps the numeric ids the page holds to open stores and runs each store command against them.
 * load checks the name, opens the store through the registry and hands out an id; the calls that
 * take an id find the store with store_of and then work on it. Two maps under one mutex hold file
 * to id and id to store, and load fills both together.
 */
#include "app/store/store_commands.hpp"

#include <fmt/format.h>

#include "app/store/store_name.hpp"
#include "base/error/try.hpp"
#include "base/runtime/no_destructor.hpp"

namespace orvex::store {

StoreCommands::StoreCommands(StoreRegistry& stores, std::set<std::string, std::less<>> page_files)
    : stores_(stores), page_files_(std::move(page_files)) {}

std::expected<void, std::string> StoreCommands::check_page_file(const std::string& path) const {
  ORVEX_TRY(check_store_name(path));
  if (!page_files_.contains(path)) return std::unexpected(fmt::format("store file {} is not open to the page", path));
  return {};
}

// Returns a shared pointer copied under the lock, so the caller works on the store, even through a
// slow save, with the mutex already free.
std::expected<std::shared_ptr<Store>, std::string> StoreCommands::store_of(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = store_of_rid_.find(rid);
  if (it == store_of_rid_.end()) return std::unexpected(fmt::format("resource id {} is invalid", rid));
  return it->second;
}

std::expected<json::Value, std::string> StoreCommands::load(const std::string& path) {
  ORVEX_TRY(check_page_file(path));
  // Opened before mutex_ is taken: the registry has its own lock and may read the disk, and id
  // lookups need not wait for that.
  auto store = ORVEX_TRY(stores_.open(path));
  const bool began_anew = store->take_began_anew();
  std::lock_guard lock(mutex_);
  // The first file gets id 1 and next_rid_ becomes 2; loading it again adds nothing, so it->second
  // is still 1 and the counter stays.
  auto [it, added] = rid_of_file_.try_emplace(path, next_rid_);
  if (added) {
    store_of_rid_.emplace(next_rid_, std::move(store));
    ++next_rid_;
  }
  if (began_anew) return json::Value(json::Object{{"rid", json::Value(it->second)}, {"reset", json::Value(true)}});
  return json::Value(it->second);
}

std::expected<std::optional<std::uint32_t>, std::string> StoreCommands::get_store(const std::string& path) {
  ORVEX_TRY(check_page_file(path));
  std::lock_guard lock(mutex_);
  auto it = rid_of_file_.find(path);
  if (it == rid_of_file_.end()) return std::nullopt;
  return it->second;
}

std::expected<json::Value, std::string> StoreCommands::get(std::uint32_t rid, const std::string& key) {
  const auto store = ORVEX_TRY(store_of(rid));
  auto value = store->get(key);
  const bool exists = value.has_value();
  // The second element tells a stored null, [null, true], from a missing key, [null, false].
  return json::Value(json::Array{value ? std::move(*value) : json::Value(), json::Value(exists)});
}

std::expected<void, std::string> StoreCommands::set(std::uint32_t rid, const std::string& key, json::Value value) {
  const auto store = ORVEX_TRY(store_of(rid));
  store->set(key, std::move(value));
  return {};
}

std::expected<bool, std::string> StoreCommands::has(std::uint32_t rid, const std::string& key) {
  const auto store = ORVEX_TRY(store_of(rid));
  return store->has(key);
}

std::expected<bool, std::string> StoreCommands::remove(std::uint32_t rid, const std::string& key) {
  const auto store = ORVEX_TRY(store_of(rid));
  return store->remove(key);
}

std::expected<std::vector<std::string>, std::string> StoreCommands::keys(std::uint32_t rid) {
  const auto store = ORVEX_TRY(store_of(rid));
  return store->keys();
}

std::expected<void, std::string> StoreCommands::save(std::uint32_t rid) {
  const auto store = ORVEX_TRY(store_of(rid));
  return store->save();
}

StoreCommands& page_store_commands() {
  // Never destroyed, like the stores it hands out.
  static runtime::NoDestructor<StoreCommands> commands(process_stores());
  return *commands;
}

}  // namespace orvex::store
