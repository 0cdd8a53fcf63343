// Commands the dispatcher answers itself, and the presence and install-location commands.
#include "app/commands/command_table.hpp"
#include "app/launcher_install/install_location.hpp"

namespace orvex::commands {

using discord_presence::DiscordPresence;

void add_host_commands(CommandTable& table) {
  // This build requires a signed-in account, whatever the arguments.
  table.add("is_auth_gated_build", Mode::sync, [] { return true; });
}

void add_presence_commands(CommandTable& table) {
  table.add("clear_discord_presence", Mode::sync, [](DiscordPresence& presence) { presence.clear_presence(); });
  table.add("set_discord_presence_launching", Mode::sync,
            [](DiscordPresence& presence) { presence.set_presence_launching(); });
  table.add("set_discord_presence_enabled", Mode::sync, {"enabled"},
            [](DiscordPresence& presence, bool enabled) { presence.set_presence_enabled(enabled); });
}

void add_install_commands(CommandTable& table) {
  table.add("get_install_location", Mode::async, [] { return launcher_install::get_install_location(); });
}

}  // namespace orvex::commands
