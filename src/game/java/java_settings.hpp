// What Java provisioning is built with: the vendors' services, the time-outs, the archive's caps and
// the file-system calls whose failures matter. Defaults are this build's; tests hand their own (the
// loopback server, small caps, a failing rename).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/platform/clock.hpp"
#include "net/http/test_settings_ref.hpp"

namespace orvex::java {

// The only major version the game runs on.
inline constexpr std::uint32_t kRequiredMajor = 21;

struct ArchiveLimits {
  std::uint64_t max_zip_entries = 50'000;
  std::uint64_t max_entry_bytes = 268'435'456;    // 256 MiB, declared and inflated
  std::uint64_t max_total_bytes = 1'073'741'824;  // 1 GiB over the whole archive
};

// Renames, removals and the sentinel's write: thin, so that a test can make one fail.
struct JavaFileOps {
  std::function<std::expected<void, std::string>(const std::filesystem::path& from, const std::filesystem::path& to)>
      rename;
  // Recursive; errors are the caller's to ignore.
  std::function<void(const std::filesystem::path& path)> remove_all;
  std::function<void(const std::filesystem::path& path)> remove_file;
  std::function<std::expected<void, std::string>(const std::filesystem::path& file, std::string_view bytes)>
      write_file;

  static JavaFileOps real();
};

struct JavaSettings {
  std::string adoptium_api_url;  // origins, no path
  std::string azul_api_url;
  std::string azul_cdn_host;
  std::string download_site;
  std::chrono::milliseconds metadata_timeout{15'000};
  std::chrono::milliseconds download_timeout{300'000};
  std::chrono::milliseconds probe_limit{10'000};
  ArchiveLimits limits;
  // Nothing larger than the archive may unpack to is downloaded either.
  std::uint64_t max_download_bytes = 1'073'741'824;
  JavaFileOps files = JavaFileOps::real();
  // The download's progress timing (monotonic).
  platform::SteadyNow steady_now = platform::real_steady_now;
  // Tests only: the loopback CA and names.
  http::TestSettingsRef http_test;

  static JavaSettings from_build();
};

}  // namespace orvex::java
