// The error side of a std::expected<T, std::string> made from a fixed text, for parsers whose
// errors are names or messages known in advance.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace orvex::error {

inline std::unexpected<std::string> failure(std::string_view text) { return std::unexpected(std::string(text)); }

}  // namespace orvex::error
