// The open stores of the process: one instance per file, so the page and the host's own readers
// share the same memory and the same pending write.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/store/store.hpp"

namespace orvex::store {

class StoreRegistry {
 public:
  // The folder that holds every store file, asked for at each opening (it may not exist yet).
  using FolderResolver = std::function<std::expected<std::filesystem::path, std::string>()>;

  explicit StoreRegistry(FolderResolver folder, StoreConfig config = {});
  // Every store writes its pending change as it goes.
  ~StoreRegistry();
  StoreRegistry(const StoreRegistry&) = delete;
  StoreRegistry& operator=(const StoreRegistry&) = delete;

  // The store of file `name` (a bare name, see check_store_name), read on the first opening. A
  // failed opening keeps nothing, so the next one reads the file again.
  std::expected<std::shared_ptr<Store>, std::string> open(std::string_view name);

  // The store of `name` when it is open; nullptr otherwise.
  std::shared_ptr<Store> find(std::string_view name) const;

  // Where the file `name` lives, after the name check.
  std::expected<std::filesystem::path, std::string> file_path(std::string_view name) const;

  // Writes every pending change now. Thread-safe (the quit, restart and signal paths call it from
  // the main loop); not for a raw signal handler, it takes locks and does file I/O. On failure the
  // other stores are still flushed and the first error is answered.
  std::expected<void, std::string> flush_all();

 private:
  const FolderResolver folder_;
  const StoreConfig config_;
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Store>, std::less<>> stores_;
};

// The process's stores, in the application data folder. A change still pending at a normal exit
// (return from main, exit()) is written then.
StoreRegistry& process_stores();

// process_stores().flush_all(): for "Quitter", the restart path and SIGTERM / SIGINT (installed by
// the shell, e.g. with g_unix_signal_add, which runs it on the main loop).
std::expected<void, std::string> flush_process_stores();

}  // namespace orvex::store
