/*
 * Forwards to the platform's atomic write with its default options: mode 0644, missing parent
 * folder not created.
 */
#include "base/platform/atomic_write.hpp"

#include "base/platform/atomic_file.hpp"

namespace orvex::install {

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& file, std::string_view bytes) {
  return platform::write_file_atomically(file, bytes);
}

}  // namespace orvex::install
