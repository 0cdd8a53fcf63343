// Which names may open a store: a bare file name inside the store folder, never a path.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvex::store {

// The page's store file in the application data folder.
inline constexpr std::string_view kPageStoreFile = "orvex-ulmar-launcher.json";

// Refuses the empty name, "." and "..", and anything holding a separator ('/' or '\\') or a NUL:
// a name handed over by the page must not reach a file outside the store folder.
std::expected<void, std::string> check_store_name(std::string_view name);

}  // namespace orvex::store
