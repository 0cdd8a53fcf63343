// The install record at each start: an old record kept beside the executable is handed over to its
// current place in the roaming folder, then the record is rewritten for this start.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/launcher_install/install_environment.hpp"

namespace orvex::launcher_install {

// Moves `old_record` to `current` when there is a current place and nothing is there yet. The old
// record is deleted in every case, even when it could not be read or copied. Failures are ignored.
void hand_off_old_install_record(const std::filesystem::path& old_record,
                                 const std::optional<std::filesystem::path>& current);

// What the setup step does with the record: hands over `exe_dir`/.orvex-install.json when it exists, then rewrites the
// record with `version` (install_date = now). Every failure is ignored.
void setup_install_record(const std::filesystem::path& exe_dir, std::string_view version,
                          const InstallEnvironment& environment = {});

}  // namespace orvex::launcher_install
