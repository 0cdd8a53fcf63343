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

namespace orvex::platform {

// How the Java vendors and the private runtime name this platform: the vendors' query values, the
// archive kind asked for and the launcher's file name inside a runtime.
struct JavaPlatform {
  std::string_view os;             // Adoptium and Azul "os"
  std::string_view arch;           // Adoptium "architecture", and the archive's file name
  std::string_view azul_arch;      // Azul "arch"
  std::string_view archive_type;   // Azul "archive_type"
  std::string_view archive_extension;
  std::string_view executable;     // the launcher inside a runtime's bin folder
};

#if defined(__linux__) && defined(__x86_64__)
inline constexpr JavaPlatform java_platform{"linux", "x64", "x86_64", "tar.gz", ".tar.gz", "java"};
#elif defined(__linux__) && defined(__aarch64__)
inline constexpr JavaPlatform java_platform{"linux", "aarch64", "aarch64", "tar.gz", ".tar.gz", "java"};
#else
inline constexpr JavaPlatform java_platform{"unknown", "unknown", "unknown", "tar.gz", ".tar.gz", "java"};
#endif

}  // namespace orvex::platform
