/*
 * Keeps commands in one sorted vector, where both insertion and lookup use binary search. Every
 * registration ends in insert, which holds the order and rejects duplicates.
 */
#include "app/commands/command_table.hpp"

#include <algorithm>
#include <stdexcept>

namespace orvex::commands {

namespace {

// Shorter names come first whatever their letters, so "zz" precedes "abc". Insertion and lookup
// must share this order, or the binary search misses entries.
bool before(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

void CommandTable::insert(Command command) {
  auto at = std::lower_bound(commands_.begin(), commands_.end(), command.name,
                             [](const Command& c, std::string_view n) { return before(c.name, n); });
  if (at != commands_.end() && at->name == command.name) {
    throw std::logic_error("command registered twice: " + command.name);
  }
  commands_.insert(at, std::move(command));
}

void CommandTable::add_under(std::string_view prefix, const CommandTable& other) {
  for (const Command& command : other.commands_) {
    // The handler is copied along with the name it captured at registration, so only the lookup
    // name gains the prefix.
    insert(Command{std::string(prefix) + command.name, command.mode, command.run});
  }
}

const Command* CommandTable::find(std::string_view name) const {
  auto at = std::lower_bound(commands_.begin(), commands_.end(), name,
                             [](const Command& c, std::string_view n) { return before(c.name, n); });
  if (at == commands_.end() || at->name != name) return nullptr;
  // The pointer refers into the vector, so a later insertion can invalidate it.
  return &*at;
}

const CommandTable& application_commands() {
  // Built once, on first use; a name registered twice throws from that call.
  static const CommandTable table = [] {
    CommandTable t;
    add_host_commands(t);
    add_presence_commands(t);
    add_install_commands(t);
    add_utility_commands(t);
    add_vault_commands(t);
    add_modpack_state_commands(t);
    add_verify_commands(t);
    add_update_commands(t);
    add_support_commands(t);
    add_java_commands(t);
    add_sync_commands(t);
    add_launch_commands(t);
    return t;
  }();
  return table;
}

}  // namespace orvex::commands
