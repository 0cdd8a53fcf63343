// Running a short-lived program and reading what it says: exactly the path given (never a PATH
// search), stdin on /dev/null, stdout and stderr captured, none of the launcher's descriptors, a
// process group of its own, and a time limit after which the whole group is killed.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvex::platform {

// Each stream keeps at most this much; the rest is read and dropped so that the child never blocks.
inline constexpr std::size_t kCapturedStreamLimit = 64 * 1024;

struct CapturedRun {
  bool timed_out = false;  // the limit passed: the group was killed and the child reaped
  // The child's exit code, 128 + the signal number when a signal ended it; none when timed out.
  std::optional<int> exit_code;
  std::string standard_output;
  std::string standard_error;
};

// Starts `program` with `args` (argv[1..]) and waits for it for at most `limit`. A relative path
// without a separator runs from the working directory ("java" runs as "./java"). The error is the
// system's text when the program cannot be started.
std::expected<CapturedRun, std::string> run_captured(const std::filesystem::path& program,
                                                     const std::vector<std::string>& args,
                                                     std::chrono::milliseconds limit);

}  // namespace orvex::platform
