/*
 * Keeps the fixed table of application commands, each with a flag saying whether window `main` may
 * call it, and turns command names into permission ids. The permission check copies the flagged
 * names into its set of grants, so a command whose flag is false is refused there just like an
 * unknown name.
 */
#include "app/permissions/app_commands.hpp"

#include <array>

namespace orvex::permissions {

namespace {

// The dispatcher's commands and the handler-less `uninstall_launcher`. `download_modpack_parallel`
// is dispatched but never granted: no page may start a transfer that skips the sync body's checks.
constexpr std::array kAppCommandTable{
    AppCommand{"app_paths", true},
    AppCommand{"calculate_sha256", true},
    AppCommand{"check_disk_space", true},
    AppCommand{"check_for_update", true},
    AppCommand{"clear_discord_presence", true},
    AppCommand{"decrypt_token", true},
    AppCommand{"detect_java_runtimes", true},
    AppCommand{"detect_platform", true},
    AppCommand{"download_modpack", true},
    AppCommand{"download_modpack_parallel", false},
    AppCommand{"encrypt_token", true},
    AppCommand{"fetch_bootstrap_manifest", true},
    AppCommand{"generate_support_report", true},
    AppCommand{"get_detailed_system_info", true},
    AppCommand{"get_install_location", true},
    AppCommand{"get_token_status", true},
    AppCommand{"install_java_runtime", true},
    AppCommand{"install_update_and_restart", true},
    AppCommand{"is_auth_gated_build", true},
    AppCommand{"is_minecraft_running", true},
    AppCommand{"launch_minecraft", true},
    AppCommand{"load_cached_signed_manifest", true},
    AppCommand{"open_directory", true},
    AppCommand{"pick_directory", true},
    AppCommand{"repair_modpack", true},
    AppCommand{"resolve_modpack_install_path", true},
    AppCommand{"set_discord_presence_enabled", true},
    AppCommand{"set_discord_presence_launching", true},
    AppCommand{"stop_minecraft", true},
    AppCommand{"sync_modpack", true},
    AppCommand{"system_info", true},
    AppCommand{"uninstall_launcher", false},
    AppCommand{"upload_support_report", true},
    AppCommand{"validate_custom_token", true},
    AppCommand{"verify_modpack", true},
};

}  // namespace

// The span points into a constant with static storage and stays valid for the whole run. Nothing
// here sorts the table: a new row must be put in byte order by hand, with a prefix first, as
// `download_modpack` before `download_modpack_parallel`.
std::span<const AppCommand> app_commands() { return kAppCommandTable; }

std::string app_permission_id(PermissionKind kind, std::string_view command) {
  std::string id = kind == PermissionKind::allow ? "allow-" : "deny-";
  // Only underscores change, so (deny, "uninstall_launcher") gives `deny-uninstall-launcher`. The
  // name is not looked up in the table: an unknown command gets an id too.
  for (char c : command) id.push_back(c == '_' ? '-' : c);
  return id;
}

}  // namespace orvex::permissions
