// The platform this build runs on, fixed at compile time. Everything that names the platform to the
// page, the backend or a vendor (sync requests, update and Java queries, support metadata) reads it
// from here, and tests compare against it rather than against literals.
#pragma once

#include <string_view>

namespace orvex::platform {

struct PlatformIdentity {
  std::string_view os;
  std::string_view arch;
  std::string_view platform;  // "unknown" on a build this launcher does not support
  std::string_view name;
  char path_list_separator;  // classpath and module path
};

#if defined(__linux__) && defined(__x86_64__)
inline constexpr PlatformIdentity platform_identity{"linux", "x86_64", "linux-x64", "Linux", ':'};
#elif defined(__linux__) && defined(__aarch64__)
inline constexpr PlatformIdentity platform_identity{"linux", "aarch64", "unknown", "Unknown", ':'};
#else
inline constexpr PlatformIdentity platform_identity{"unknown", "unknown", "unknown", "Unknown", ':'};
#endif

inline constexpr bool kPlatformSupported = platform_identity.platform != "unknown";

}  // namespace orvex::platform
