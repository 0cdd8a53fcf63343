// The per-user folders of the launcher on Linux (XDG base directories).
//
// Each takes the environment as a lookup so that the rules can be tested without changing the
// process environment.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "base/platform/env.hpp"

namespace orvex::platform {

// The roaming data base: $XDG_DATA_HOME, else $HOME/.local/share; nothing when neither is usable.
// Relative values are ignored, as the XDG rules ask.
std::optional<std::filesystem::path> roaming_data_dir(const EnvLookup& env = process_env());

// The local data base: $XDG_STATE_HOME, else $HOME/.local/state.
std::optional<std::filesystem::path> local_data_dir(const EnvLookup& env = process_env());

// The launcher's application data folder: roaming base / application identifier.
std::expected<std::filesystem::path, std::string> app_data_dir(const EnvLookup& env = process_env());

// That folder as the commands hand it on: the folder, or the text of why there is none, which each
// user of the folder reports in its own words when it comes to need it.
using DataDir = std::expected<std::filesystem::path, std::string>;

// The log folder: roaming base / identifier / "logs", with "." as the base when none can be had.
std::filesystem::path log_dir(const EnvLookup& env = process_env());

// The private per-user runtime folder: $XDG_RUNTIME_DIR, else <tmp_root>/orvex-<uid>, created with
// mode 0700 and checked before use.
std::expected<std::filesystem::path, std::string> runtime_dir(const EnvLookup& env = process_env(),
                                                              const std::filesystem::path& tmp_root = "/tmp");

// Creates `dir` (one level) with mode 0700 when missing, then checks that it is a directory, not a
// link, owned by `owner` and of mode 0700 exactly. Answers `dir` or why it cannot be trusted.
std::expected<std::filesystem::path, std::string> ensure_private_dir(const std::filesystem::path& dir, uid_t owner);

}  // namespace orvex::platform
