/*
 * Makes the destination folder, then picks the unpacker from the ending of the archive's file
 * name, without looking at its contents. The endings are case-sensitive, so "jdk.ZIP" is refused,
 * by which time the folder already exists.
 */
#include "game/java/extract_java_archive.hpp"

#include <system_error>

#include <fmt/format.h>

#include "base/platform/os_error.hpp"
#include "base/text/path_text.hpp"

namespace orvex::java {

std::expected<void, std::string> extract_java_archive(const std::filesystem::path& archive,
                                                      const std::filesystem::path& destination,
                                                      const ArchiveLimits& limits) {
  std::error_code ec;
  std::filesystem::create_directories(destination, ec);
  if (ec) return std::unexpected(fmt::format("Cannot create extract dir: {}", platform::os_error_text(ec)));

  // Stands in when the path has no valid UTF-8 file name; it matches no ending, so the call ends
  // in the format error.
  std::string name = "archive";
  if (auto file_name = text::file_name_part(archive); file_name && text::is_valid_utf8(file_name->string())) {
    name = file_name->string();
  }
  if (name.ends_with(".zip")) return detail::extract_zip(archive, destination, limits);
  if (name.ends_with(".tar.gz") || name.ends_with(".tgz")) return detail::extract_tar(archive, destination, limits);
  return std::unexpected(fmt::format("Unknown archive format: {}", name));
}

}  // namespace orvex::java
