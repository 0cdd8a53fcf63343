// The short French status of a stored custom token, for the page.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/platform/clock.hpp"
#include "base/platform/dirs.hpp"
#include "app/token/custom_token_validation.hpp"

namespace orvex::token {

// "expirée", "valide ({}h restantes)", "valide (1h {}m restantes)", "valide ({}m restantes)" or
// "expire bientôt"; whole hours and minutes, cut down.
std::string token_status_text(const CustomTokenValidation& validation);

// The command body of get_token_status: check_custom_token's error, or the status text.
std::expected<std::string, std::string> get_token_status(std::string_view blob_text, const platform::DataDir& data_dir,
                                                         const platform::Clock& clock = platform::system_clock());

}  // namespace orvex::token
