// A strict reader of RFC 2822 date-times, the form of the HTTP Date header:
//   [day-name ","] day month-name year hour ":" minute [":" second] zone
// e.g. "Sun, 06 Nov 1994 08:49:37 GMT". Names are read without regard to case, white space is
// spaces and tabs, the zone is "+hhmm" / "-hhmm" or one of UT, GMT, Z and the US zone names, and
// two- or three-digit years are read as RFC 2822's obsolete forms. Anything else — an RFC 3339
// text, a missing zone, a weekday that does not match the date — is refused.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "net/http/http_headers.hpp"

namespace orvex::http {

// The instant, or a description of what is wrong ("input contains invalid characters",
// "premature end of input", "trailing input", "input is out of range",
// "no possible date and time matching input").
std::expected<std::chrono::system_clock::time_point, std::string> parse_rfc2822_date(std::string_view text);

// The first Date header, for a clock check against our own: none when there is no Date, or when it
// holds a byte other than a tab or visible ASCII (such a header cannot be read as text, so the check
// is skipped rather than failed).
std::optional<std::string_view> readable_date_header(const HttpHeaders& headers);

}  // namespace orvex::http
