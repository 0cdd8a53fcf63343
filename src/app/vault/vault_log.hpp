// Log target of the token vault.
#pragma once

#include <string_view>

namespace orvex::vault {

inline constexpr std::string_view vault_log_target = "orvex_ulmar_launcher_lib::crypto_store";

}  // namespace orvex::vault
