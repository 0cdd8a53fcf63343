// Strict UTF-8 validation (no overlong forms, no surrogates, nothing above U+10FFFF), with a
// description of the first fault.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvex::vault {

// None for valid UTF-8; else "invalid utf-8 sequence of {n} bytes from index {i}" (n: the bytes of
// the sequence read before it went wrong) or "incomplete utf-8 byte sequence from index {i}" (the
// text ends inside a sequence).
std::optional<std::string> utf8_error(std::string_view text);

}  // namespace orvex::vault
