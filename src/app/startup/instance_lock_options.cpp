/*
 * Gathers the identity that judge_lock compares with a found lock.
 */
#include "app/startup/instance_lock_options.hpp"

#include <unistd.h>

#include <string>
#include <string_view>

#include "base/platform/process_info.hpp"

namespace orvex::startup {

namespace fs = std::filesystem;

InstanceLockOptions this_process_lock_options() {
  InstanceLockOptions options;
  options.pid = static_cast<std::uint32_t>(::getpid());
  // When the path is unknown, exe stays empty, and a lock that names no executable either is
  // judged by its age.
  if (auto exe = platform::executable_path()) options.exe = without_deleted_mark(std::move(*exe));
  return options;
}

fs::path without_deleted_mark(fs::path path) {
  constexpr std::string_view mark = " (deleted)";
  std::string text = path.native();
  if (!text.ends_with(mark)) return path;
  // "/opt/app (deleted)" has 18 bytes; dropping the mark's 10 leaves "/opt/app".
  text.resize(text.size() - mark.size());
  return fs::path(std::move(text));
}

}  // namespace orvex::startup
