// The standard reason phrase of an HTTP status code, for log lines that name a status.
#pragma once

#include <string>
#include <string_view>

namespace orvex::http {

// "Internal Server Error" for 500; "<unknown status code>" for a code without a standard phrase.
std::string_view reason_phrase(long status);

// The code, a blank and its phrase ("500 Internal Server Error").
std::string status_line(long status);

}  // namespace orvex::http
