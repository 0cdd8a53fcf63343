// The store commands by their bare names; the page reaches them under "plugin:store|".
#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "app/commands/command_table.hpp"
#include "app/store/store_commands.hpp"

namespace orvex::commands {

// The entries hold `store` by reference, so it must outlive the table. They are all synchronous,
// so no pool task is left with a copy of an entry after the call has been answered.
void add_store_commands(CommandTable& table, store::StoreCommands& store) {
  using Rid = std::uint32_t;
  // `load` and `get_store` take a path, while the working commands below address a store by its
  // numeric `rid`.
  table.add("load", Mode::sync, {"path"}, [&store](const std::string& path) { return store.load(path); });
  table.add("get_store", Mode::sync, {"path"}, [&store](const std::string& path) { return store.get_store(path); });
  table.add("get", Mode::sync, {"rid", "key"},
            [&store](Rid rid, const std::string& key) { return store.get(rid, key); });
  // The value is taken by value so that it can be moved into the store without copying a whole
  // JSON tree.
  table.add("set", Mode::sync, {"rid", "key", "value"}, [&store](Rid rid, const std::string& key, json::Value value) {
    return store.set(rid, key, std::move(value));
  });
  table.add("has", Mode::sync, {"rid", "key"},
            [&store](Rid rid, const std::string& key) { return store.has(rid, key); });
  table.add("delete", Mode::sync, {"rid", "key"},
            [&store](Rid rid, const std::string& key) { return store.remove(rid, key); });
  table.add("keys", Mode::sync, {"rid"}, [&store](Rid rid) { return store.keys(rid); });
  table.add("save", Mode::sync, {"rid"}, [&store](Rid rid) { return store.save(rid); });
  // Registered so that the page gets a precise error: `clear` answers "store command clear is not
  // available", where an unregistered name would be reported as not found.
  for (const char* name : {"clear", "reset", "values", "entries", "length", "reload"}) {
    // Copying the pointer is enough, since it points to a string literal that lives as long as the
    // program.
    table.add(name, Mode::sync, [name]() -> std::expected<void, std::string> {
      return std::unexpected(fmt::format("store command {} is not available", name));
    });
  }
}

}  // namespace orvex::commands
