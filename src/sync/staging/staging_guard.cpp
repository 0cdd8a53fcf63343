/*
 * Makes a sync's staging folder and hands it over as a guard that removes it. prepare_staging_dir
 * clears the old base, makes the root, the base and the stamp folder in that order, and builds the
 * guard only once all three exist. The guard keeps paths, not descriptors, and what it removes is
 * the whole base rather than its stamp folder alone. The owns_ flag moves with the guard and is
 * dropped at the first removal.
 */
#include "sync/staging/staging_guard.hpp"


#include <utility>

#include "base/error/try.hpp"
#include "base/logging/log.hpp"
#include "base/logging/targets.hpp"
#include "sync/paths/path_text.hpp"
#include "base/platform/os_error.hpp"
#include "sync/staging/layout.hpp"
#include "sync/staging/own_folders.hpp"

namespace orvex::staging {

namespace fs = std::filesystem;

StagingGuard::StagingGuard(fs::path base_dir, fs::path staging_dir)
    : base_dir_(std::move(base_dir)), staging_dir_(std::move(staging_dir)) {}

StagingGuard::~StagingGuard() { remove_now(); }

// The source must lose owns_, or its destructor would still run a removal on a path left
// unspecified by the move.
StagingGuard::StagingGuard(StagingGuard&& other) noexcept
    : base_dir_(std::move(other.base_dir_)),
      staging_dir_(std::move(other.staging_dir_)),
      owns_(std::exchange(other.owns_, false)) {}

StagingGuard& StagingGuard::operator=(StagingGuard&& other) noexcept {
  if (this != &other) {
    // The base held until now goes first: once its path is overwritten, nothing here could remove
    // it.
    remove_now();
    base_dir_ = std::move(other.base_dir_);
    staging_dir_ = std::move(other.staging_dir_);
    owns_ = std::exchange(other.owns_, false);
  }
  return *this;
}

void StagingGuard::remove_now() noexcept {
  if (!owns_) return;
  // Dropped before the removal, so an explicit call followed by the destructor tries only once,
  // even when the first try fails.
  owns_ = false;
  // Nothing staged is worth keeping once the sync is over; a folder that resists is retried by the
  // next sync's preparation.
  std::error_code ignored;
  fs::remove_all(base_dir_, ignored);
}

std::expected<StagingGuard, std::string> prepare_staging_dir(const fs::path& install_root,
                                                             const platform::Clock& clock) {
  const fs::path base_dir = install_root / kStagingDirName;
  if (paths::entry_exists(base_dir)) {
    std::error_code ec;
    fs::remove_all(base_dir, ec);
    if (ec) {
      log::warn(log::kCommandsTarget, "Nettoyage incomplet du staging modpack précédent ({}): {}", base_dir.string(),
                platform::os_error_text(ec));
    }
  }

  const std::string stamp = stamp_name(clock.now());
  std::error_code ec;
  // Must come before open_install_root, which opens the root but does not make it.
  fs::create_directories(install_root, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  // Neither folder is reached through a link: one left there is replaced by a real folder.
  const auto root = ORVEX_TRY(open_install_root(install_root));
  const auto base = ORVEX_TRY(open_own_folder(root.get(), std::string(kStagingDirName), Existing::reuse));
  // The descriptor is closed at once: this call only makes sure that the stamp folder is there.
  ORVEX_TRY(open_own_folder(base.fd.get(), stamp, Existing::reuse));
  const fs::path staging_dir = base_dir / stamp;
  return StagingGuard(base_dir, staging_dir);
}

}  // namespace orvex::staging
