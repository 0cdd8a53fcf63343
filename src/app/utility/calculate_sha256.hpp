// calculate_sha256: the digest of a file inside the launcher's data folder.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/platform/dirs.hpp"

namespace orvex::utility {

// 64 lower-case hexadecimal digits, or the refusal or system error text.
std::expected<std::string, std::string> calculate_sha256(const platform::DataDir& data_dir, std::string_view path);

}  // namespace orvex::utility
