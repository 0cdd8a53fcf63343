// A reply body as text, in whatever charset its Content-Type names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvex::http {

// Decoded from the charset the Content-Type names (UTF-8 when none or unknown); bytes that do not
// decode become U+FFFD.
std::string decode_reply_text(std::string_view body, std::optional<std::string_view> content_type);

}  // namespace orvex::http
