// The page's files, compiled in by the build (cmake/WebAssets.cmake) from the page build's output.
#pragma once

#include <span>
#include <string_view>

#include "app/assets/asset.hpp"

namespace orvex::assets {

// Every file of the page build, in path order.
std::span<const Asset> asset_table();

// One "'sha256-…'" source per module script of the table, taken over the served bytes.
std::span<const std::string_view> script_hashes();

// Per HTML page, the hashes of its inline scripts (the entry page has none).
std::span<const PageScriptHashes> page_script_hashes();

}  // namespace orvex::assets
