#include "app/startup/startup_rotation.hpp"

#include <fmt/format.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/os_error.hpp"

namespace orvex::startup {

void rotate_launcher_log(const std::filesystem::path& log_dir, StartupWarnings& warnings) {
  const auto current = log_dir / "launcher.log";
  const auto previous = log_dir / "launcher.log.1";

  struct stat info {};
  // Unreadable metadata (usually: no log yet) means nothing to rotate. Links are not followed.
  if (::lstat(current.c_str(), &info) != 0) return;
  if (!S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) <= kLauncherLogMaxBytes) return;

  // May well not exist; if it cannot go, the rename below reports the problem.
  (void)::unlink(previous.c_str());
  if (::rename(current.c_str(), previous.c_str()) != 0) {
    warnings.push_back(fmt::format("Rotation de launcher.log impossible: {}", platform::os_error_text(errno)));
  }
}

}  // namespace orvex::startup
