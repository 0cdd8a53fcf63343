// Moving the checked staged files into the install, each replaced file first renamed into this
// apply's backup folder. Any failure puts the previous install back; the backup folder goes only
// once every file is in place.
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

// The moments of one file's move, for observers that must act between them.
enum class ApplyPoint {
  before_file,   // nothing of this file moved yet
  after_backup,  // its previous version is in the backup folder, the new one still staged
  after_place,   // the new version is in place
};
using ApplyProbe = std::function<void(ApplyPoint point, std::size_t index)>;

std::expected<void, std::string> apply_staged_files(const std::filesystem::path& install_root,
                                                    const std::filesystem::path& staging_dir,
                                                    std::span<const records::ManifestFile> planned,
                                                    const ApplyProbe& probe = {},
                                                    const platform::Clock& clock = platform::system_clock());

}  // namespace orvex::staging
