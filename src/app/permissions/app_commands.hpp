// The application commands the permission data names, and which of them window `main` may call.
//
// Each named command has two permissions, "allow-<name>" and "deny-<name>" with "_" written "-";
// `main` holds the allow permission of every granted command and no window holds a deny one. The
// data also names `uninstall_launcher`, which has no handler and is granted to nobody.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace orvex::permissions {

struct AppCommand {
  std::string_view name;
  bool granted_to_main;
};

// In byte order of the names.
std::span<const AppCommand> app_commands();

enum class PermissionKind { allow, deny };

// `allow-check-for-update` for (allow, "check_for_update").
std::string app_permission_id(PermissionKind kind, std::string_view command);

}  // namespace orvex::permissions
