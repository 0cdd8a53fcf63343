#include "app/vault/key_file_acl.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/logging/log.hpp"
#include "base/platform/os_error.hpp"
#include "base/platform/unique_fd.hpp"
#include "base/logging/targets.hpp"

namespace orvex::vault {

void restrict_key_file_acl(const std::filesystem::path& path) {
  // Through a descriptor opened without following links, so a planted link cannot make us loosen
  // or tighten some other file.
  platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd || ::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0) {
    log::warn(log::kVaultTarget, "F-3: chmod 0600 impossible ({}) — .device.key garde ses droits actuels.",
              platform::os_error_text(errno));
    return;
  }
  log::info(log::kVaultTarget, "F-3: ACL restrictive appliquée sur .device.key (owner-only).");
}

}  // namespace orvex::vault
