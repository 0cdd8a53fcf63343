// The update check: asks the backend for a newer build of this platform, answers the page, and
// records in the launch gate what a signed record says (critical update, minimum version).
// The page's `check_for_update` and the launch's inline check run this one body.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "app/update/update_records.hpp"
#include "app/update/update_settings.hpp"
#include "base/platform/dirs.hpp"
#include "game/launch/launch_gate.hpp"
#include "net/http/http_client.hpp"

namespace orvex::update {

// The client of the checks and the bootstrap query: no user agent, the settings' short time-out,
// the end of a reply that stalls, the update's redirect rule, HTTPS only.
std::expected<std::shared_ptr<http::HttpClient>, std::string> make_check_client(const UpdateSettings& settings);

// Raises the floor to the own version, queries, and stores the gate when a record came back (a null
// gate is left alone). The error is the first failing step's text.
std::expected<records::UpdateCheckResult, std::string> run_update_check(const UpdateSettings& settings,
                                                                        const platform::DataDir& data_dir,
                                                                        launch::LaunchGateState* gate);

}  // namespace orvex::update
