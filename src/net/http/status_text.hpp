// A response status as people read it: the number, a blank and the reason phrase, "404 Not Found";
// a code without a registered phrase reads "599 <unknown status code>".
#pragma once

#include <string>
#include <string_view>

namespace orvex::http {

// The registered reason phrase; empty for a code that has none.
std::string_view reason_phrase(long status);

std::string status_text(long status);

}  // namespace orvex::http
