// Whether the launcher was installed by the MSI package or runs from a folder of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/platform/env.hpp"

namespace orvex::launcher_install {

inline constexpr std::string_view kInstallTypeMsi = "msi";
inline constexpr std::string_view kInstallTypePortable = "portable";

// An environment value the install rules may use: set and valid UTF-8.
std::optional<std::string> unicode_env(const platform::EnvLookup& env, std::string_view name);

// The extension of the path's last component ("\" and "/" both separate), lower-cased; none when
// the name is missing, "..", or has no "." after its first character.
std::optional<std::string> extension_of(std::string_view path);

// "msi" for a path with the extension msi or lying under the folder named by ProgramFiles, else
// "portable". Over text so that Windows paths can be judged anywhere.
std::string_view detect_install_type(std::string_view path,
                                     const platform::EnvLookup& env = platform::process_env());

}  // namespace orvex::launcher_install
