// Commands the dispatcher answers itself, and the presence and install-location commands.
#include "app/commands/command_table.hpp"
#include "app/launcher_install/install_location.hpp"
#include "base/records/command_arg.hpp"
#include "base/records/record.hpp"

namespace orvex::commands {

namespace {

std::expected<discord_presence::DiscordPresence*, std::string> presence_of(const AppHandle& app) {
  if (!app.discord_presence) return std::unexpected(std::string("Discord presence state is not registered"));
  return app.discord_presence.get();
}

}  // namespace

void add_host_commands(CommandTable& table) {
  // This build requires a signed-in account, whatever the arguments.
  table.add("is_auth_gated_build", Mode::sync, [](const json::Value&, const AppHandle&) -> Answer { return true; });
}

void add_presence_commands(CommandTable& table) {
  table.add("clear_discord_presence", Mode::sync, [](const json::Value&, const AppHandle& app) -> Answer {
    auto presence = presence_of(app);
    if (!presence) return std::unexpected(presence.error());
    (*presence)->clear_presence();
    return nullptr;
  });
  table.add("set_discord_presence_launching", Mode::sync, [](const json::Value&, const AppHandle& app) -> Answer {
    auto presence = presence_of(app);
    if (!presence) return std::unexpected(presence.error());
    (*presence)->set_presence_launching();
    return nullptr;
  });
  table.add("set_discord_presence_enabled", Mode::sync, [](const json::Value& args, const AppHandle& app) -> Answer {
    auto presence = presence_of(app);
    if (!presence) return std::unexpected(presence.error());
    auto enabled = records::read_arg<bool>("set_discord_presence_enabled", "enabled", args);
    if (!enabled) return std::unexpected(enabled.error());
    (*presence)->set_presence_enabled(*enabled);
    return nullptr;
  });
}

void add_install_commands(CommandTable& table) {
  table.add("get_install_location", Mode::async, [](const json::Value&, const AppHandle&) -> Answer {
    return records::to_value(install::get_install_location());
  });
}

}  // namespace orvex::commands
