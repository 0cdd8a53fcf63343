// A data folder that is a fresh temporary folder (not created until the vault needs it), and an
// application that has it.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "app/commands/app_handle.hpp"
#include "support/command_caller.hpp"
#include "support/temp_dir.hpp"
#include "app/vault/device_key.hpp"

namespace orvex::vault::test_support {

struct VaultFolder {
  orvex::test::TempDir dir;
  std::filesystem::path data = dir / "data";
  std::filesystem::path key_path = data / ".device.key";
  std::shared_ptr<commands::AppHandle> app = orvex::test::app_with_data_dir(data);

  // Permission bits of `path` itself.
  static unsigned mode_of(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0xFFFF;
    return st.st_mode & 07777;
  }
};

}  // namespace orvex::vault::test_support
