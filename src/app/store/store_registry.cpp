/*
 * Keeps one open Store per file name and shares it among callers. open answers from the map, or
 * resolves the folder, opens the store and adds it; flush_all writes what is pending in the stores
 * open at that moment. process_stores holds the process-wide registry and hooks its flush into
 * normal exit.
 */
#include "app/store/store_registry.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "base/platform/dirs.hpp"
#include "base/runtime/no_destructor.hpp"
#include "app/store/store_name.hpp"

namespace orvex::store {

namespace fs = std::filesystem;

namespace {
}

StoreRegistry::StoreRegistry(FolderResolver folder, StoreConfig config)
    : folder_(std::move(folder)), config_(std::move(config)) {}

StoreRegistry::~StoreRegistry() = default;

std::expected<fs::path, std::string> StoreRegistry::file_path(std::string_view name) const {
  ORVEX_TRY(check_store_name(name));
  auto folder = folder_();
  if (!folder) return std::unexpected(fmt::format("app_data_dir unavailable: {}", folder.error()));
  return *folder / std::string(name);
}

std::expected<std::shared_ptr<Store>, std::string> StoreRegistry::open(std::string_view name) {
  // Held while the store is opened as well, so two threads asking for the same name at once cannot
  // end up with two instances of one file.
  std::lock_guard lock(mutex_);
  if (auto it = stores_.find(name); it != stores_.end()) return it->second;
  auto file = ORVEX_TRY(file_path(name));
  std::shared_ptr<Store> store = ORVEX_TRY(Store::open(std::move(file), config_));
  stores_.emplace(std::string(name), store);
  return store;
}

std::shared_ptr<Store> StoreRegistry::find(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = stores_.find(name);
  return it == stores_.end() ? nullptr : it->second;
}

std::expected<void, std::string> StoreRegistry::flush_all() {
  std::vector<std::shared_ptr<Store>> open_stores;
  {
    std::lock_guard lock(mutex_);
    // The copied pointers keep the stores alive while the flushes below run without the lock, so
    // open and find are not held up by them.
    for (const auto& [name, store] : stores_) open_stores.push_back(store);
  }
  std::expected<void, std::string> first = {};
  for (const auto& store : open_stores) {
    auto flushed = store->flush();
    // Once first holds an error it tests false, so later errors are dropped while the loop goes
    // on.
    if (!flushed && first) first = std::move(flushed);
  }
  return first;
}

StoreRegistry& process_stores() {
  // Never destroyed: worker threads may still read or change a store while statics are torn down
  // at exit. A change still pending at a normal exit is written by the exit hook instead.
  static runtime::NoDestructor<StoreRegistry> stores([] { return platform::app_data_dir(); });
  // Being static, this registers the hook once, on the first call.
  [[maybe_unused]] static const int flush_at_exit = std::atexit([] {
    if (auto flushed = flush_process_stores(); !flushed) log::error(log::kStoreTarget, "{}", flushed.error());
  });
  return *stores;
}

std::expected<void, std::string> flush_process_stores() { return process_stores().flush_all(); }

}  // namespace orvex::store
