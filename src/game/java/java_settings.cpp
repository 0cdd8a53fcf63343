/*
 * Fills the provisioning settings with the real file-system calls and with the addresses set at
 * build time. Each call is a replaceable function, and none of the standard-library ones throws on
 * a file-system error.
 */
#include "game/java/java_settings.hpp"

#include <system_error>

#include "base/platform/atomic_file.hpp"
#include "base/platform/os_error.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::java {

JavaFileOps JavaFileOps::real() {
  JavaFileOps ops;
  ops.rename = [](const std::filesystem::path& from, const std::filesystem::path& to) -> std::expected<void, std::string> {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec) return std::unexpected(platform::os_error_text(ec));
    return {};
  };
  // The error is dropped, so a caller that needs the folder gone must check for itself; a missing
  // path is no error.
  ops.remove_all = [](const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  };
  ops.remove_file = [](const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
  };
  ops.write_file = [](const std::filesystem::path& file, std::string_view bytes) {
    return platform::write_file_atomically(file, bytes);
  };
  return ops;
}

// Only the four service strings come from the build; time-outs, limits and file operations keep
// the defaults of their declarations.
JavaSettings JavaSettings::from_build() {
  JavaSettings settings;
  settings.adoptium_api_url = std::string(build::adoptium_api_url);
  settings.azul_api_url = std::string(build::azul_api_url);
  settings.azul_cdn_host = std::string(build::azul_cdn_host);
  settings.download_site = std::string(build::java_download_site);
  return settings;
}

}  // namespace orvex::java
