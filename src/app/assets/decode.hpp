// Decompressing one entry of the asset table, when it is requested.
#pragma once

#include <expected>
#include <string>

#include "app/assets/asset.hpp"

namespace orvex::assets {

// The file's bytes; an error when the stream is damaged or does not give the recorded size.
std::expected<std::string, std::string> decode(const Asset& asset);

}  // namespace orvex::assets
