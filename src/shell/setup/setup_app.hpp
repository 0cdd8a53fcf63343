// The setup step, run once on the event-loop thread when the loop is ready.
//
// Its effects outside the shell (folders, the instance lock, the install record) come in through
// SetupDeps so that tests can give each its own fake.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/startup/app_state.hpp"
#include "shell/setup/shell_app.hpp"
#include "shell/window/show_fallback.hpp"

namespace orvex::shell {

inline constexpr std::string_view kSetupSubfolders[] = {"cache", "modpacks", "java", "logs", "profiles"};

struct SetupDeps {
  std::function<std::expected<std::filesystem::path, std::string>()> app_data_dir;
  std::function<std::expected<std::filesystem::path, std::string>()> executable_path;
  // Takes the per-machine instance lock and keeps it in `state`; the error is the lock's own text.
  std::function<std::expected<void, std::string>(const std::filesystem::path& app_data_dir, startup::AppState& state)>
      acquire_instance_lock;
  // Hands an install record left in the executable's folder over to its current place, then
  // rewrites it for this start with `version`; every failure is ignored inside.
  std::function<void(const std::filesystem::path& exe_dir, std::string_view version)> install_record_handoff;
  std::chrono::milliseconds fallback_delay = kShowFallbackDelay;
};

// The real folders, executable, instance lock and install record.
SetupDeps default_setup_deps();

// Steps 1 to 9 of the setup; the error is the step's own text.
std::expected<void, std::string> setup_app(ShellApp& app, const SetupDeps& deps);

// How the framework reports a failed setup step.
std::string setup_failure_message(std::string_view step_error);

}  // namespace orvex::shell
