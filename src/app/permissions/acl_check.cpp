/*
 * Decides whether a window may call a command by looking its full name up in one set merged from
 * the application and platform tables. Whatever is absent from that set is refused, so a new
 * command stays closed until a table grants it.
 */
#include "app/permissions/acl_check.hpp"

#include <fmt/format.h>

#include <set>

#include "app/permissions/app_commands.hpp"
#include "app/permissions/platform_grants.hpp"

namespace orvex::permissions {

namespace {

// Every full name granted to `main`, resolved once.
const std::set<std::string, std::less<>>& main_grants() {
  // Built by the first lookup, under the language's thread-safe static initialisation; std::less<>
  // lets contains() take a string_view without making a string.
  static const std::set<std::string, std::less<>> grants = [] {
    std::set<std::string, std::less<>> out;
    for (const AppCommand& command : app_commands()) {
      if (command.granted_to_main) out.emplace(command.name);
    }
    for (const PluginGrant& grant : platform_grants()) {
      for (std::string_view command : grant.commands) out.insert(platform_command_name(grant.plugin, command));
    }
    return out;
  }();
  return grants;
}

}  // namespace

std::string not_allowed_message(std::string_view command) {
  return fmt::format("Command {} not allowed by ACL", command);
}

std::expected<void, std::string> check_command_allowed(std::string_view window_label, std::string_view command) {
  if (window_label == kMainWindowLabel && main_grants().contains(command)) return {};
  return std::unexpected(not_allowed_message(command));
}

}  // namespace orvex::permissions
