// The platform values the launch rules are evaluated for. The rules take them as a parameter so that
// the Windows layout the game's records are written for can be checked beside the host's own.
#pragma once

#include <string>

namespace orvex::launch {

struct LaunchPlatform {
  std::string os;                  // rule "os"."name", the "natives" map key
  std::string arch;                // rule "os"."arch"
  std::string platform_key;        // an entry of a manifest file's `platforms`
  std::string natives_classifier;  // newer-layout classifier of native jars
  char path_list_separator = ':';  // classpath and module path
};

// The platform this launcher runs on (from the compile-time platform identity).
const LaunchPlatform& host_launch_platform();

// The layout the game publisher writes for Windows on x64.
const LaunchPlatform& windows_launch_platform();

}  // namespace orvex::launch
