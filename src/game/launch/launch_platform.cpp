/*
 * Holds two fixed platform descriptions, the host's and a Windows x64 one, each built on the first
 * call and shared by reference for the rest of the run.
 */
#include "game/launch/launch_platform.hpp"

#include "base/platform/platform_identity.hpp"

namespace orvex::launch {

const LaunchPlatform& host_launch_platform() {
  // The classifier follows the os name: "linux" would give "natives-linux".
  static const LaunchPlatform platform{
      std::string(platform::platform_identity.os),
      std::string(platform::platform_identity.arch),
      std::string(platform::platform_identity.platform),
      "natives-" + std::string(platform::platform_identity.os),
      platform::platform_identity.path_list_separator,
  };
  return platform;
}

const LaunchPlatform& windows_launch_platform() {
  static const LaunchPlatform platform{"windows", "x64", "windows-x64", "natives-windows", ';'};
  return platform;
}

}  // namespace orvex::launch
