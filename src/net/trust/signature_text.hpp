// The text form of a manifest signature: standard base64, padded, possibly wrapped over lines.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "base/codec/base64.hpp"

namespace orvex::trust {

// Every Unicode White_Space character removed, wherever it is.
std::string remove_unicode_whitespace(std::string_view text);

// The signature bytes: white space removed, then strict standard base64. The error is the
// decoder's. The length is the caller's to check.
std::expected<codec::Bytes, std::string> decode_signature_text(std::string_view text);

}  // namespace orvex::trust
