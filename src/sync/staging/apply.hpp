// Moving the checked staged files into the install, each replaced file first renamed into this
// apply's backup folder, whose plan (apply_plan.hpp) is on disk before the first rename. Any failure
// puts the previous install back; an apply that never ends is undone at the next start
// (recover_apply.hpp). The plan, then the backup folder, go only once every file is in place.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "base/platform/clock.hpp"
#include "sync/manifest/manifest_sections.hpp"

namespace orvex::staging {

// The moments of one file's move, for observers that must act between them: after each rename,
// and before each file.
enum class ApplyPoint {
  before_file,   // nothing of this file moved yet
  after_backup,  // its previous version was moved into the backup folder, the new one still staged
                 // (not told for a file that had none)
  after_place,   // the new version is in place
};
using ApplyProbe = std::function<void(ApplyPoint point, std::size_t index)>;

std::expected<void, std::string> apply_staged_files(const std::filesystem::path& install_root,
                                                    const std::filesystem::path& staging_dir,
                                                    std::span<const records::ManifestFile> planned,
                                                    const ApplyProbe& probe = {},
                                                    const platform::Clock& clock = platform::system_clock());

}  // namespace orvex::staging
