// Hands a verified Linux update over to the helper that swaps the executable once the launcher
// has exited, then quits. Every check that can refuse runs before anything outside the update
// folder changes, and a refusal removes what it staged: a build that cannot run here never
// replaces one that can.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/update/update_download.hpp"
#include "app/update/update_records.hpp"
#include "app/update/update_settings.hpp"

namespace orvex::update {

// The running launcher as the hand-off sees it.
struct LauncherProcess {
  std::function<std::expected<std::filesystem::path, std::string>()> executable;
  pid_t pid = 0;
  std::string image;               // the process's short name, as /proc/<pid>/comm shows it
  std::function<void(int)> quit;   // the application's own way out (store saved, presence cleared)
};

// Whether a value may be handed to the helper: valid UTF-8 without U+0000-U+001F or U+007F.
bool is_safe_script_value(std::string_view value);

// 16 lower-case hexadecimal digits from 8 random bytes: keeps names of two hand-offs apart.
std::string handoff_tag();

// The extension as the user sees it named: after the last "." unless that dot begins the name,
// ASCII lower case; empty without one.
std::string file_extension(std::string_view file_name);

// Extracts, checks and backs up, starts the helper, and quits. The answer is only seen when the
// page outlives the quit request.
std::expected<records::UpdateInstallResult, std::string> hand_off_linux(const VerifiedUpdate& verified,
                                                                        const UpdateSettings& settings,
                                                                        const LauncherProcess& process);

}  // namespace orvex::update
