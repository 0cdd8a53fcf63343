// What the instance lock knows of the launcher taking it, and the effects tests may replace.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/startup/instance_lock_files.hpp"
#include "base/platform/clock.hpp"

namespace orvex::startup {

struct InstanceLockOptions {
  std::uint32_t pid = 0;                  // this launcher's process id
  std::optional<std::filesystem::path> exe;  // this launcher's executable; none when unknown
  const platform::Clock* clock = &platform::system_clock();
  const LockFileOps* files = &system_lock_file_ops();
};

// The running process: its pid and executable, the system clock and the real file system.
InstanceLockOptions this_process_lock_options();

// The path a running executable is known by, without the " (deleted)" the system appends once the
// file was replaced on disk (an update in place must not make a running launcher look gone).
std::filesystem::path without_deleted_mark(std::filesystem::path path);

}  // namespace orvex::startup
