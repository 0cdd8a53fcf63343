// `install_update_and_restart`: one update at a time, downloaded and verified, then handed over to
// the helper that swaps the executable after the launcher has quit.
#pragma once

#include <atomic>
#include <expected>
#include <string>

#include "app/update/linux_handoff.hpp"
#include "app/update/update_records.hpp"
#include "app/update/update_settings.hpp"
#include "base/platform/dirs.hpp"

namespace orvex::update {

// The process's one flag: true while an installation runs.
std::atomic<bool>& update_in_progress();

// Fails at once with "Mise à jour déjà en cours" while another one holds `in_progress`. The flag is
// given back on every way out except a hand-off that ends the launcher.
std::expected<records::UpdateInstallResult, std::string> install_update(
    const UpdateSettings& settings, const platform::DataDir& data_dir, const LauncherProcess& process,
    std::atomic<bool>& in_progress = update_in_progress());

}  // namespace orvex::update
