// Owner-only access to the device key file. On this system that is the file mode 0600 (read and
// write for the owner, nothing for group and others).
#pragma once

#include <filesystem>

namespace orvex::vault {

// Sets mode 0600 on `path` (a link is not followed). Never fails: the outcome is logged, and the
// key is used whatever it was.
void restrict_key_file_acl(const std::filesystem::path& path);

}  // namespace orvex::vault
