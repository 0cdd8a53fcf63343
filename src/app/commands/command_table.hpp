// The host commands by name, each with how it runs:
//   sync  — on the event-loop thread, answered before the dispatcher returns;
//   async — as a task of the runtime, answered when the task ends (never cancelled).
//
// A command is registered once, typed: its name, mode, argument keys and a function.
//
//   table.add("verify_modpack", Mode::async, {"request"},
//             [](const records::VerifyRequest& request) -> std::expected<records::VerificationResult, std::string> {
//               …
//             });
//
// The function's parameters are had in their order, the first that cannot be had ending the call
// with its text before the function runs: `const AppHandle&`, `const Call&` and the registered
// states (`DiscordPresence&`) from the call, every other one read from the next key as its type
// (records::read_arg, naming the command). What it returns becomes the answer: the error text of
// an std::expected, null for nothing (void, std::expected<void, …>, an empty std::optional), else
// the JSON value of the record or plain value. A function that throws answers with the exception's
// text.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/app_handle.hpp"
#include "app/commands/command_adapter.hpp"
#include "app/commands/invocation.hpp"
#include "app/update/update_records.hpp"

namespace orvex::store {
class StoreCommands;
}

namespace orvex::commands {

enum class Mode { sync, async };

struct Command {
  std::string name;
  Mode mode;
  Handler run;
};

class CommandTable {
 public:
  // A command without argument keys. Throws std::logic_error for a name already in the table (as
  // every add does).
  template <class Fn>
  void add(std::string name, Mode mode, Fn fn) {
    add_typed(std::move(name), mode, std::array<std::string, 0>{}, std::move(fn));
  }

  // A command whose function reads `keys`, in the order of its parameters.
  template <std::size_t N, class Fn>
  void add(std::string name, Mode mode, const std::string_view (&keys)[N], Fn fn) {
    std::array<std::string, N> owned;
    for (std::size_t i = 0; i < N; ++i) owned[i] = std::string(keys[i]);
    add_typed(std::move(name), mode, owned, std::move(fn));
  }

  // Every command of `other`, found here under `prefix` + its name; its argument errors still name
  // it by its own name.
  void add_under(std::string_view prefix, const CommandTable& other);

  // Exact and case-sensitive: by length first, then byte for byte.
  const Command* find(std::string_view name) const;

  std::span<const Command> commands() const { return commands_; }

 private:
  template <std::size_t N, class Fn>
  void add_typed(std::string name, Mode mode, const std::array<std::string, N>& keys, Fn fn) {
    Handler run = typed_handler(name, keys, std::move(fn));
    insert(Command{std::move(name), mode, std::move(run)});
  }

  void insert(Command command);

  std::vector<Command> commands_;  // ordered by (length, bytes)
};

// Each subsystem adds its commands.
void add_host_commands(CommandTable& table);      // is_auth_gated_build
void add_presence_commands(CommandTable& table);  // the three Discord presence commands
void add_install_commands(CommandTable& table);   // get_install_location
void add_utility_commands(CommandTable& table);   // folders, platform, file digest, free space, folders opened and picked
void add_vault_commands(CommandTable& table);     // token encryption and the custom-token checks
void add_modpack_state_commands(CommandTable& table);  // cached signed manifest, install path
void add_verify_commands(CommandTable& table);    // verify_modpack
void add_update_commands(CommandTable& table);    // check_for_update, install_update_and_restart, fetch_bootstrap_manifest
void add_support_commands(CommandTable& table);   // support report and its upload, system information

// The update check of `check_for_update`, which the launch also runs inline when none has been
// recorded yet: it raises the floor and records the launch gate.
std::expected<records::UpdateCheckResult, std::string> run_update_check(const AppHandle& app);
void add_java_commands(CommandTable& table);      // detect_java_runtimes, install_java_runtime
void add_sync_commands(CommandTable& table);      // sync_modpack, repair_modpack, download_modpack(_parallel)
void add_launch_commands(CommandTable& table);    // launch_minecraft, is_minecraft_running, stop_minecraft

// The store commands over `store`, by their bare names, all answered on the event-loop thread. The
// other commands the page holds a grant for (clear, reset, values, entries, length, reload) answer
// that they are not available: the page never calls them. Not among the application's commands:
// the page reaches them under "plugin:store|".
void add_store_commands(CommandTable& table, store::StoreCommands& store);

// Every command of this build.
const CommandTable& application_commands();

}  // namespace orvex::commands
