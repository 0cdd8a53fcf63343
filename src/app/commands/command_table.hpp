// The host commands by name, each with how it runs:
//   sync  — on the event-loop thread, answered before the dispatcher returns;
//   async — as a task of the runtime, answered when the task ends (never cancelled).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/app_handle.hpp"
#include "app/commands/invocation.hpp"

namespace orvex::commands {

enum class Mode { sync, async };

// Reads its own arguments from the argument object (records::read_arg, with its own name) and runs.
// A handler that throws answers with the exception's text.
using Handler = std::function<Answer(const json::Value& args, const AppHandle& app)>;

struct Command {
  std::string name;
  Mode mode;
  Handler run;
};

class CommandTable {
 public:
  // Throws std::logic_error for a name already in the table.
  void add(std::string name, Mode mode, Handler run);

  // Exact and case-sensitive: by length first, then byte for byte.
  const Command* find(std::string_view name) const;

  std::span<const Command> commands() const { return commands_; }

 private:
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

// Every command of this build.
const CommandTable& application_commands();

}  // namespace orvex::commands
