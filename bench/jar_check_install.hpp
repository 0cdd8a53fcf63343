// The install the launch benchmarks share (300 library jars of 10 KB to 3 MB, 150 mods of 50 KB to
// 8 MB, 4,000 asset objects, fixed seed), and their anchor: `find … -print0 | xargs -0 -P<cores> -n 16
// openssl dgst -sha256` over its jars.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "support/launch_install.hpp"

namespace orvex::bench {

inline test::LaunchInstallOptions jar_check_install_options() {
  test::LaunchInstallOptions options;
  options.seed = 16;
  options.extra_libraries = 300;
  options.library_min_bytes = 10 * 1000;
  options.library_max_bytes = 3 * 1000 * 1000;
  options.mods = 150;
  options.mod_min_bytes = 50 * 1000;
  options.mod_max_bytes = 8 * 1000 * 1000;
  options.asset_objects = 4000;
  options.log_uniform_sizes = true;
  return options;
}

inline std::uint64_t jar_bytes_of(const test::LaunchInstall& install) {
  std::uint64_t bytes = 0;
  for (const auto& f : install.manifest.files) {
    if (f.path.ends_with(".jar")) bytes += f.size;
  }
  return bytes;
}

inline std::string find_xargs_openssl_command(const std::filesystem::path& root) {
  return "cd '" + root.string() + "' && find . -name '*.jar' -print0 | xargs -0 -P" +
         std::to_string(std::thread::hardware_concurrency()) + " -n 16 openssl dgst -sha256 > /dev/null";
}

}  // namespace orvex::bench
