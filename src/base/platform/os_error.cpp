#include "base/platform/os_error.hpp"

#include <fmt/format.h>

#include <cstring>

namespace orvex::platform {

std::string os_error_text(int error_number) {
  char buffer[256];
  // GNU strerror_r: answers a pointer that may or may not be the buffer.
  const char* text = ::strerror_r(error_number, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", text, error_number);
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category() || error.category() == std::generic_category()) {
    return os_error_text(error.value());
  }
  return error.message();
}

}  // namespace orvex::platform
