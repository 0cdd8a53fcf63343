// One sync's staging folder: the transfer writes every planned file there, and the whole staging
// base goes away when the guard does, on every way out of the sync.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "base/platform/clock.hpp"

namespace orvex::staging {

class StagingGuard {
 public:
  StagingGuard(std::filesystem::path base_dir, std::filesystem::path staging_dir);
  ~StagingGuard();
  StagingGuard(StagingGuard&& other) noexcept;
  StagingGuard& operator=(StagingGuard&& other) noexcept;
  StagingGuard(const StagingGuard&) = delete;
  StagingGuard& operator=(const StagingGuard&) = delete;

  // `.orvex-staging` in the install root.
  const std::filesystem::path& base_dir() const { return base_dir_; }
  // This sync's stamp folder inside base_dir().
  const std::filesystem::path& staging_dir() const { return staging_dir_; }

  // Removes the staging base now (once the files are applied) instead of when the guard goes.
  void remove_now() noexcept;

 private:

  std::filesystem::path base_dir_;
  std::filesystem::path staging_dir_;
  bool owns_ = true;
};

// Clears what an earlier run left in `.orvex-staging` (a failure there is only a WARN) and creates
// a fresh stamp folder, neither of them reached through a link; the error is the operating system's
// text.
std::expected<StagingGuard, std::string> prepare_staging_dir(const std::filesystem::path& install_root,
                                                             const platform::Clock& clock = platform::system_clock());

}  // namespace orvex::staging
