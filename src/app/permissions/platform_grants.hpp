// The platform commands window `main` may call, by plugin. A command's full name is
// "plugin:" + plugin + "|" + command (`plugin:window|start_dragging`). Every platform command not
// listed here is refused: creating windows or views, moving, resizing or re-titling the window,
// running programs through the shell plugin.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvex::permissions {

struct PluginGrant {
  std::string_view plugin;
  std::span<const std::string_view> commands;
};

std::span<const PluginGrant> platform_grants();

// "plugin:" + plugin + "|" + command.
std::string platform_command_name(std::string_view plugin, std::string_view command);

}  // namespace orvex::permissions
