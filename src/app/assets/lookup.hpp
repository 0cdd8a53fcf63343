// Finding the file for a request path of the page scheme.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "app/assets/asset.hpp"

namespace orvex::assets {

// The entry for `path`, trying in turn the path itself, the path + ".html", the path + "/index.html"
// and finally the entry page, so any unknown path yields the entry page. Empty only when the table
// has no entry page.
std::optional<Asset> lookup(std::span<const Asset> table, std::string_view path);

// The same over the compiled-in table.
std::optional<Asset> lookup(std::string_view path);

}  // namespace orvex::assets
