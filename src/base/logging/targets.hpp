// Every target the launcher logs under, in one place. A target names the module that wrote the
// line; the synchronisation, its verification and staging, and the command bodies share
// `::commands`, and bundle extraction logs as part of the downloads (`::transfer`).
#pragma once

#include <string_view>

namespace orvex::log {

// The start-up routine and the setup step write as the launcher library itself.
inline constexpr std::string_view kLauncherTarget = "orvex_ulmar_launcher_lib";
inline constexpr std::string_view kCommandsTarget = "orvex_ulmar_launcher_lib::commands";
inline constexpr std::string_view kTransferTarget = "orvex_ulmar_launcher_lib::transfer";
inline constexpr std::string_view kInstallTarget = "orvex_ulmar_launcher_lib::install";
inline constexpr std::string_view kLaunchSecurityTarget = "orvex_ulmar_launcher_lib::launch::security";
inline constexpr std::string_view kOrchestratorTarget = "orvex_ulmar_launcher_lib::launch::orchestrator";
inline constexpr std::string_view kJvmArgsTarget = "orvex_ulmar_launcher_lib::launch::jvm_args";
inline constexpr std::string_view kHttpTarget = "orvex_ulmar_launcher_lib::http";
inline constexpr std::string_view kPathsTarget = "orvex_ulmar_launcher_lib::paths";
inline constexpr std::string_view kStoreTarget = "orvex_ulmar_launcher_lib::store";
inline constexpr std::string_view kVaultTarget = "orvex_ulmar_launcher_lib::vault";
inline constexpr std::string_view kUpdaterTarget = "orvex_ulmar_launcher_lib::updater";
inline constexpr std::string_view kShellTarget = "orvex_ulmar_launcher_lib::shell";
inline constexpr std::string_view kSupportTarget = "orvex_ulmar_launcher_lib::support";
inline constexpr std::string_view kJavaRuntimeTarget = "orvex_ulmar_launcher_lib::java_runtime";

}  // namespace orvex::log
