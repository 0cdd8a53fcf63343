// The utility commands' request (`check_disk_space`, `open_directory`) and the answers of
// `app_paths` and `detect_platform`. The request is read on the command-argument path only;
// the answers are written compact, never read back.
#pragma once

#include <string>

#include "base/records/record.hpp"

namespace orvex::records {

struct PathRequest {
  std::string path;
};
ORVEX_RECORD(PathRequest, "PathRequest", field("path", &PathRequest::path, required))

// Absolute directory paths.
struct AppPaths {
  std::string appDataDir;
  std::string cacheDir;
  std::string modpacksDir;
  std::string profilesDir;
  std::string logsDir;
  std::string javaDir;
};
ORVEX_RECORD(AppPaths, "AppPaths",
             field("appDataDir", &AppPaths::appDataDir, required),
             field("cacheDir", &AppPaths::cacheDir, required),
             field("modpacksDir", &AppPaths::modpacksDir, required),
             field("profilesDir", &AppPaths::profilesDir, required),
             field("logsDir", &AppPaths::logsDir, required),
             field("javaDir", &AppPaths::javaDir, required))

struct PlatformInfo {
  std::string os;
  std::string arch;
  std::string platform;
  std::string version;
  std::string name;
  bool supported = false;
};
ORVEX_RECORD(PlatformInfo, "PlatformInfo",
             field("os", &PlatformInfo::os, required),
             field("arch", &PlatformInfo::arch, required),
             field("platform", &PlatformInfo::platform, required),
             field("version", &PlatformInfo::version, required),
             field("name", &PlatformInfo::name, required),
             field("supported", &PlatformInfo::supported, required))

}  // namespace orvex::records
