// A private temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvex::test {

class TempDir {
 public:
  // Created under $TMPDIR (else /tmp); path() is canonical.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

  // Writes a file (parents created) and answers its full path.
  std::filesystem::path write_file(const std::filesystem::path& relative, std::string_view content) const;
  std::filesystem::path make_dir(const std::filesystem::path& relative) const;
  std::string read_file(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path path_;
};

// Whole contents of a file; fails the current test when it cannot be read.
std::string read_whole_file(const std::filesystem::path& file);

// Writes `content` to `file` (replacing it) and answers the path.
std::filesystem::path write_whole_file(const std::filesystem::path& file, std::string_view content);

// Sets the modification time (nanoseconds since the epoch) of `file` itself, not of a link target.
void set_modified_ns(const std::filesystem::path& file, std::int64_t ns);

}  // namespace orvex::test
