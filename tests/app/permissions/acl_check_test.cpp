// Who may call what: the check the bridge makes on every page call, against the commands the
// dispatcher serves and the ones the page uses.
#include "app/permissions/acl_check.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/command_table.hpp"
#include "app/permissions/app_commands.hpp"
#include "app/permissions/platform_grants.hpp"

namespace orvex::permissions {
namespace {

using namespace std::string_literals;

// Control bytes shown escaped, so that a failure names the spelling that got through.
std::string shown(std::string_view name) {
  std::string out;
  for (unsigned char c : name) out += c < 0x20 || c == 0x7f ? fmt::format("\\x{:02x}", c) : std::string(1, char(c));
  return "\"" + out + "\"";
}

// Refused with the exact text. Stops at an accepted call: its result holds no error to read.
void expect_refused(std::string_view window, std::string_view command) {
  SCOPED_TRACE("window " + shown(window) + ", command " + shown(command));
  auto checked = check_command_allowed(window, command);
  ASSERT_FALSE(checked.has_value()) << "granted";
  EXPECT_EQ(checked.error(), "Command " + std::string(command) + " not allowed by ACL");
}

void expect_allowed(std::string_view command) {
  auto checked = check_command_allowed("main", command);
  EXPECT_TRUE(checked.has_value()) << shown(command) << ": " << (checked ? "" : checked.error());
}

const AppCommand* named(std::string_view name) {
  auto found = std::ranges::find(app_commands(), name, &AppCommand::name);
  return found == app_commands().end() ? nullptr : &*found;
}

std::set<std::string, std::less<>> dispatched() {
  std::set<std::string, std::less<>> names;
  for (const auto& command : commands::application_commands().commands()) names.insert(command.name);
  return names;
}

// Named by the permission data, with their two permissions, and granted to no window:
// `download_modpack_parallel` skips the checks of the sync body, `uninstall_launcher` has no handler.
const std::vector<std::string_view> never_granted = {"download_modpack_parallel", "uninstall_launcher"};

TEST(AclCheckTest, CommandsNeverGrantedAreNamedAndRefusedToEveryWindow) {
  for (std::string_view name : never_granted) {
    SCOPED_TRACE(name);
    const AppCommand* command = named(name);
    ASSERT_NE(command, nullptr) << "the permission data no longer names it";
    for (std::string_view window : {"main", "", "splash"}) expect_refused(window, name);
  }
}

TEST(AclCheckTest, TheDispatcherAndTheGrantsAgreeBothWays) {
  const auto served = dispatched();
  ASSERT_FALSE(served.empty());
  // Every command the dispatcher serves is one the data names, and the page may call it unless it
  // is never granted.
  for (const std::string& name : served) {
    SCOPED_TRACE(name);
    EXPECT_NE(named(name), nullptr) << "served but unknown to the permission data";
    if (std::ranges::find(never_granted, name) != never_granted.end()) {
      expect_refused("main", name);
    } else {
      expect_allowed(name);
    }
  }
  // Every command the data names is served or never granted; the names
  // it does not grant are exactly the never-granted ones.
  std::set<std::string_view> not_granted;
  for (const AppCommand& command : app_commands()) {
    SCOPED_TRACE(command.name);
    if (!command.granted_to_main) {
      not_granted.insert(command.name);
      continue;
    }
    expect_allowed(command.name);
    EXPECT_TRUE(served.contains(command.name)) << "granted, but nothing serves it";
  }
  EXPECT_EQ(not_granted, std::set<std::string_view>(never_granted.begin(), never_granted.end()));
}

// Near misses of granted names: the check is exact and byte for byte.
TEST(AclCheckTest, HostileSpellingsOfGrantedNamesAreRefused) {
  expect_allowed("sync_modpack");
  expect_allowed("plugin:window|close");
  const std::vector<std::string> spellings = {
      // letter case
      "Sync_Modpack", "SYNC_MODPACK", "sync_Modpack", "Plugin:window|close", "PLUGIN:window|close",
      "plugin:Window|close", "plugin:window|Close",
      // blanks and line ends
      "sync_modpack ", " sync_modpack", "sync modpack", "sync_modpack\t", "sync_modpack\n", "sync_modpack\r\n",
      "plugin: window|close", "plugin:window |close", "plugin:window| close", "plugin:window|close ",
      // NUL inside or around
      "sync_modpack\0"s, "\0sync_modpack"s, "sync_\0modpack"s, "sync_modpack\0x"s, "plugin:window|close\0"s,
      "plugin:window\0|close"s, "\0"s,
      // one character off, other separators, permission identifiers
      "sync_modpac", "sync_modpacks", "sync-modpack", "allow-sync-modpack", "deny-sync-modpack",
      "sync_modpa\xd1\x81k",  // a Cyrillic "с" for the "c"
      // look-alikes of the platform form
      "plugin:sync_modpack", "plugin:app|sync_modpack", "plugin:|sync_modpack", "plugin:window", "plugin:window|",
      "plugin:|close", "plugin:", "plugin:window||close", "plugin:window|close|", "plugin:window|close|x",
      "plugin:window:close", "plugin:window/close", "plugin::window|close", "plugin:plugin:window|close",
      "window|close", ":window|close", "plugins:window|close", "core:window|close", "plugin:window|start-dragging",
      // an application command is no platform one, and the reverse
      "plugin:app|app_paths", "start_dragging", "close",
      // nothing at all
      "", " ",
  };
  for (const std::string& spelling : spellings) expect_refused("main", spelling);
}

TEST(AclCheckTest, PlatformCommandsOfWindowMain) {
  // The ones the page uses.
  for (const char* command :
       {"plugin:window|close", "plugin:window|minimize", "plugin:window|toggle_maximize",
        "plugin:window|internal_toggle_maximize", "plugin:window|show", "plugin:window|start_dragging",
        "plugin:store|load", "plugin:store|get", "plugin:store|set", "plugin:store|has", "plugin:store|delete",
        "plugin:store|keys", "plugin:store|save", "plugin:shell|open", "plugin:app|version", "plugin:event|listen",
        "plugin:event|unlisten"}) {
    expect_allowed(command);
  }
  // Granted with their sets, unused by the page.
  for (const char* command : {"plugin:window|unminimize", "plugin:store|reload", "plugin:tray|set_tooltip",
                              "plugin:menu|set_as_help_menu_for_nsapp", "plugin:path|is_absolute",
                              "plugin:resources|close", "plugin:webview|internal_toggle_devtools", "plugin:image|rgba"}) {
    expect_allowed(command);
  }
  // Creating windows or views, moving, resizing, restyling or re-titling the window, running programs.
  for (const char* command :
       {"plugin:window|set_size", "plugin:window|set_title", "plugin:window|create", "plugin:window|set_position",
        "plugin:window|set_decorations", "plugin:webview|create_webview", "plugin:webview|create_webview_window",
        "plugin:shell|execute", "plugin:shell|spawn", "plugin:shell|kill", "plugin:app|app_hide",
        "plugin:fs|read_file", "plugin:store|open"}) {
    expect_refused("main", command);
  }
}

TEST(AclCheckTest, NoOtherWindowHoldsAnyGrant) {
  for (const std::string& label : {""s, "Main"s, "MAIN"s, "main "s, " main"s, "main\0"s, "splash"s, "main2"s}) {
    for (const char* command : {"is_auth_gated_build", "sync_modpack", "plugin:window|show", "plugin:store|get"}) {
      expect_refused(label, command);
    }
  }
}

TEST(AppCommandsTest, PermissionIdentifiers) {
  EXPECT_EQ(app_permission_id(PermissionKind::allow, "check_for_update"), "allow-check-for-update");
  EXPECT_EQ(app_permission_id(PermissionKind::deny, "check_for_update"), "deny-check-for-update");
  EXPECT_EQ(app_permission_id(PermissionKind::allow, "calculate_sha256"), "allow-calculate-sha256");
}

TEST(PlatformGrantsTest, FullNames) {
  EXPECT_EQ(platform_command_name("window", "start_dragging"), "plugin:window|start_dragging");
  std::size_t store_commands = 0;
  for (const PluginGrant& grant : platform_grants()) {
    if (grant.plugin == "store") store_commands = grant.commands.size();
  }
  EXPECT_EQ(store_commands, 14u);  // the store's whole default set
}

}  // namespace
}  // namespace orvex::permissions
