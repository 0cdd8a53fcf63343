/*
 * Deletes paths through std::filesystem and drops the error code.
 */
#include "base/platform/remove_quietly.hpp"

#include <system_error>

namespace orvex::platform {

void remove_quietly(const std::filesystem::path& path) noexcept {
  // The overload without an error code may throw, which would end the program in a noexcept
  // function.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

void remove_all_quietly(const std::filesystem::path& path) noexcept {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace orvex::platform
