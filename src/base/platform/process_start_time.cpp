/*
 * Adds a process's start, counted in clock ticks since boot, to the boot time in seconds since the
 * epoch. Both numbers are parsed from /proc text, and the tick rate comes from sysconf. Any step
 * that fails ends the calculation with its own text, so no partial time is returned.
 */
#include "base/platform/process_start_time.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include <charconv>
#include <sstream>
#include <string_view>

#include "base/error/try.hpp"
#include "base/platform/read_file.hpp"
#include "base/text/split.hpp"

namespace orvex::platform {

namespace {

std::expected<std::uint64_t, std::string> boot_time_seconds() {
  const auto stat = ORVEX_TRY(read_whole_file("/proc/stat"));
  for (const std::string_view line : text::split_lines(stat)) {
    if (line.starts_with("btime ")) {
      std::uint64_t seconds = 0;
      // Skips the six characters of "btime ", leaving the digits.
      const std::string_view value = line.substr(6);
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (ec == std::errc()) return seconds;
    }
  }
  return std::unexpected(std::string("/proc/stat: no btime line"));
}

// Field 22 of /proc/<pid>/stat, counted after the command name, which may hold blanks and ")".
std::expected<std::uint64_t, std::string> start_ticks(pid_t pid) {
  const std::string path = fmt::format("/proc/{}/stat", pid);
  const auto stat = ORVEX_TRY(read_whole_file(path));
  // The last ")" ends the command name even if the name holds one: in "42 (a) b) S 1" the fields
  // start at " S 1".
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::unexpected(fmt::format("{}: unreadable", path));
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // After ")": field 3 (state) is the first; starttime is field 22.
  for (int index = 3; index <= 22; ++index) {
    if (!(fields >> field)) return std::unexpected(fmt::format("{}: too few fields", path));
  }
  std::uint64_t ticks = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), ticks);
  if (ec != std::errc()) return std::unexpected(fmt::format("{}: bad start time", path));
  return ticks;
}

}  // namespace

std::expected<std::chrono::system_clock::time_point, std::string> process_start_time(pid_t pid) {
  if (pid <= 0) return std::unexpected(fmt::format("invalid pid {}", pid));
  const auto ticks = ORVEX_TRY(start_ticks(pid));
  const auto boot = ORVEX_TRY(boot_time_seconds());
  const long hz = ::sysconf(_SC_CLK_TCK);
  if (hz <= 0) return std::unexpected(std::string("sysconf(_SC_CLK_TCK) failed"));
  // Dividing as double keeps the part of a second: at 100 ticks per second, 12345 ticks are 123.45
  // s, where whole numbers would give 123.
  const auto since_boot = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(ticks) / static_cast<double>(hz)));
  return std::chrono::system_clock::time_point(std::chrono::seconds(boot)) + since_boot;
}

}  // namespace orvex::platform
