// Trimming by the Unicode White_Space property, over UTF-8 text. Only well-formed UTF-8 can be
// white space: bytes the decoder refuses stop the trim, whatever code point they seem to spell.
#pragma once

#include <string_view>

namespace orvex::text {

bool is_unicode_whitespace(char32_t c);

// Removes Unicode white space at both ends; the result views the input.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace orvex::text
