// One form for operating-system error texts: "<strerror> (os error N)".
#pragma once

#include <string>
#include <system_error>

namespace orvex::platform {

// The text of an errno value, e.g. "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// The same form for an error code from the standard library (system or generic category).
std::string os_error_text(const std::error_code& error);

}  // namespace orvex::platform
