// The anti-replay floor: per manifest slug, the highest modpack version a synchronisation has
// accepted on this machine, kept in `.modpack-floor/<slug>` of the data folder. An older manifest
// is refused only when ORVEX_MODPACK_FLOOR is exactly "1"; otherwise it is logged and let through.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/platform/dirs.hpp"
#include "base/platform/env.hpp"

namespace orvex::modpack_state {

inline constexpr std::string_view kFloorDirName = ".modpack-floor";
inline constexpr std::string_view kFloorEnvName = "ORVEX_MODPACK_FLOOR";

// The floor file of `slug` in `data_dir`; none when the data folder is unavailable.
std::optional<std::filesystem::path> modpack_floor_path(const platform::DataDir& data_dir, std::string_view slug);

// Checks `version` against the slug's floor, then raises the floor to it. Only the refusal fails;
// an unreadable floor or a failed write leaves things as they were and succeeds.
std::expected<void, std::string> check_modpack_floor(const platform::DataDir& data_dir, std::string_view slug,
                                                     std::string_view version,
                                                     const platform::EnvLookup& env = platform::process_env());

}  // namespace orvex::modpack_state
