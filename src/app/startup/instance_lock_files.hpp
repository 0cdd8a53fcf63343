// The file operations under the instance lock: the one tests replace (hard links, which some file
// systems refuse), writing a lock file, and the kernel lock a holder keeps on its open lock file.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/platform/unique_fd.hpp"

namespace orvex::startup {

class LockFileOps {
 public:
  virtual ~LockFileOps() = default;
  // Gives the file `target` the additional name `link`; 0, or the errno value.
  virtual int hard_link(const std::filesystem::path& target, const std::filesystem::path& link) const = 0;
};

// link(2).
const LockFileOps& system_lock_file_ops();

// Writes the record, then one line feed, then flushes to disk (a failed flush is ignored). A failed
// write closes the file and gives the errno value.
std::expected<platform::UniqueFd, int> write_lock_file(platform::UniqueFd file, std::string_view record);

enum class FileLock {
  taken,           // this open file now holds the exclusive lock
  held_elsewhere,  // another open file of the same file holds it
  unsupported,     // the file system cannot say
};

// A non-blocking exclusive flock(2). Lasts while this open file does, whatever its name becomes.
FileLock try_lock_exclusive(int fd);

// The same, waiting while another open file holds it. Only for a file we have just created, which
// nobody can keep locked for longer than a judgement takes.
FileLock lock_exclusive(int fd);

// Whether `path` names the very file open in `fd` (same device and inode).
bool names_open_file(const std::filesystem::path& path, int fd);

}  // namespace orvex::startup
