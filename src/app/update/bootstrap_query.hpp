// `fetch_bootstrap_manifest`: the backend's description of the latest build for every platform,
// handed to the page as read. A plain read: no signature, clock or version rule, no state written.
#pragma once

#include <expected>
#include <string>

#include "app/update/bootstrap_manifest.hpp"
#include "app/update/update_settings.hpp"

namespace orvex::update {

std::expected<records::BootstrapManifest, std::string> fetch_bootstrap_manifest(const UpdateSettings& settings);

}  // namespace orvex::update
