// Trimming by the Unicode White_Space property, over UTF-8 text.
#pragma once

#include <cstddef>
#include <string_view>

namespace orvex::text {

bool is_unicode_whitespace(char32_t c);

// Decodes the well-formed UTF-8 sequence at `pos` into `out`; answers its length, 0 when malformed.
std::size_t decode_utf8_at(std::string_view s, std::size_t pos, char32_t& out);

// Removes Unicode white space at both ends; the result views the input.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace orvex::text
