/*
 * Walks down from the install root by descriptors: open_install_root gives the first one, and
 * open_own_folder makes or opens a single name under the descriptor it is given, so its result can
 * be the parent of the next call.
 */
#include "sync/staging/own_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform/os_error.hpp"

namespace orvex::staging {

// No O_NOFOLLOW here: the root itself may be reached through a link, unlike the folders under it.
std::expected<platform::UniqueFd, std::string> open_install_root(const std::filesystem::path& root) {
  platform::UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::unexpected(platform::os_error_text(errno));
  return fd;
}

std::expected<OwnFolder, std::string> open_own_folder(int parent, const std::string& name, Existing existing) {
  OwnFolder folder;
  // Making it first tells a new folder from an existing entry in one step. Only EEXIST under
  // Existing::reuse goes on to look at the entry; under refuse, EEXIST itself becomes the error
  // text.
  if (::mkdirat(parent, name.c_str(), 0755) == 0) {
    folder.made = true;
  } else if (errno != EEXIST || existing == Existing::refuse) {
    return std::unexpected(platform::os_error_text(errno));
  } else {
    struct stat info{};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return std::unexpected(platform::os_error_text(errno));
    }
    if (S_ISLNK(info.st_mode)) {
      // The link goes, never what it points to.
      if (::unlinkat(parent, name.c_str(), 0) != 0 || ::mkdirat(parent, name.c_str(), 0755) != 0) {
        return std::unexpected(platform::os_error_text(errno));
      }
      folder.made = true;
    } else if (!S_ISDIR(info.st_mode)) {
      return std::unexpected(platform::os_error_text(ENOTDIR));
    }
  }
  // Whatever took its place meanwhile, a link is not opened.
  folder.fd.reset(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.fd) return std::unexpected(platform::os_error_text(errno));
  return folder;
}

}  // namespace orvex::staging
