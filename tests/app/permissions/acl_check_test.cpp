#include "app/permissions/acl_check.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

#include "app/permissions/app_commands.hpp"
#include "app/permissions/platform_grants.hpp"

namespace orvex::permissions {
namespace {

struct CallCase {
  std::string command;
  bool allowed;
};

void expect_checks(const std::vector<CallCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto checked = check_command_allowed("main", c.command);
    EXPECT_EQ(checked.has_value(), c.allowed);
    if (!c.allowed && !checked) {
      EXPECT_EQ(checked.error(), "Command " + c.command + " not allowed by ACL");
    }
  }
}

// The dispatcher's 34 commands as the window grants them, plus what the data names without a
// handler and names nobody defines.
const std::vector<CallCase> app_cases = {
    {"app_paths", true},
    {"calculate_sha256", true},
    {"check_disk_space", true},
    {"check_for_update", true},
    {"clear_discord_presence", true},
    {"decrypt_token", true},
    {"detect_java_runtimes", true},
    {"detect_platform", true},
    {"download_modpack", true},
    {"download_modpack_parallel", false},
    {"encrypt_token", true},
    {"fetch_bootstrap_manifest", true},
    {"generate_support_report", true},
    {"get_detailed_system_info", true},
    {"get_install_location", true},
    {"get_token_status", true},
    {"install_java_runtime", true},
    {"install_update_and_restart", true},
    {"is_auth_gated_build", true},
    {"is_minecraft_running", true},
    {"launch_minecraft", true},
    {"load_cached_signed_manifest", true},
    {"open_directory", true},
    {"pick_directory", true},
    {"repair_modpack", true},
    {"resolve_modpack_install_path", true},
    {"set_discord_presence_enabled", true},
    {"set_discord_presence_launching", true},
    {"stop_minecraft", true},
    {"sync_modpack", true},
    {"system_info", true},
    {"upload_support_report", true},
    {"validate_custom_token", true},
    {"verify_modpack", true},
    {"uninstall_launcher", false},
    {"delete_everything", false},
    {"Sync_Modpack", false},
    {"sync_modpack ", false},
    {"", false},
};

TEST(AclCheckTest, ApplicationCommandsOfWindowMain) {
  expect_checks(app_cases);
  EXPECT_EQ(check_command_allowed("main", "download_modpack_parallel").error(),
            "Command download_modpack_parallel not allowed by ACL");
}

TEST(AclCheckTest, PlatformCommandsOfWindowMain) {
  expect_checks({
      // the ones the page uses
      {"plugin:window|close", true},
      {"plugin:window|minimize", true},
      {"plugin:window|toggle_maximize", true},
      {"plugin:window|internal_toggle_maximize", true},
      {"plugin:window|show", true},
      {"plugin:window|start_dragging", true},
      {"plugin:store|load", true},
      {"plugin:store|get", true},
      {"plugin:store|set", true},
      {"plugin:store|has", true},
      {"plugin:store|delete", true},
      {"plugin:store|keys", true},
      {"plugin:store|save", true},
      {"plugin:shell|open", true},
      {"plugin:app|version", true},
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      // granted, unused
      {"plugin:window|unminimize", true},
      {"plugin:store|reload", true},
      {"plugin:tray|set_tooltip", true},
      {"plugin:menu|set_as_help_menu_for_nsapp", true},
      {"plugin:path|is_absolute", true},
      {"plugin:resources|close", true},
      {"plugin:webview|internal_toggle_devtools", true},
      {"plugin:image|rgba", true},
      // outside the grants
      {"plugin:window|set_size", false},
      {"plugin:window|set_title", false},
      {"plugin:window|create", false},
      {"plugin:window|set_position", false},
      {"plugin:window|set_decorations", false},
      {"plugin:webview|create_webview", false},
      {"plugin:webview|create_webview_window", false},
      {"plugin:shell|execute", false},
      {"plugin:shell|spawn", false},
      {"plugin:shell|kill", false},
      {"plugin:app|app_hide", false},
      {"plugin:fs|read_file", false},
      {"plugin:store|open", false},
      {"plugin:window|", false},
      {"window|close", false},
      {"plugin:Window|close", false},
      {"plugin:store|get|x", false},
      // an application command is no platform one, and the reverse
      {"plugin:app|app_paths", false},
      {"start_dragging", false},
  });
}

TEST(AclCheckTest, NoOtherWindowHoldsAnyGrant) {
  for (const char* label : {"", "Main", "main ", "splash", "main2"}) {
    SCOPED_TRACE(label);
    for (const char* command : {"is_auth_gated_build", "plugin:window|show", "plugin:store|get"}) {
      auto checked = check_command_allowed(label, command);
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), fmt::format("Command {} not allowed by ACL", command));
    }
  }
}

TEST(AppCommandsTest, TheDataNamesExactlyTheseCommands) {
  std::set<std::string> named;
  std::set<std::string> granted;
  for (const AppCommand& command : app_commands()) {
    EXPECT_TRUE(named.emplace(command.name).second) << "twice: " << command.name;
    if (command.granted_to_main) granted.emplace(command.name);
  }
  std::set<std::string> expected_named;
  std::set<std::string> expected_granted;
  for (const auto& c : app_cases) {
    if (c.command == "delete_everything" || c.command == "Sync_Modpack" || c.command == "sync_modpack " ||
        c.command.empty()) {
      continue;
    }
    expected_named.insert(c.command);
    if (c.allowed) expected_granted.insert(c.command);
  }
  EXPECT_EQ(named, expected_named);
  EXPECT_EQ(named.size(), 35u);
  EXPECT_EQ(granted, expected_granted);
  EXPECT_EQ(granted.size(), 33u);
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
