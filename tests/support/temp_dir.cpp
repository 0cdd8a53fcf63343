/*
 * Makes a uniquely named folder per object and deletes the whole tree in the destructor. The
 * member functions resolve relative paths against that folder and hand the file work to the free
 * functions, which also serve paths outside it.
 */
#include "support/temp_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvex::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // An empty TMPDIR counts as unset. mkdtemp replaces the X's in place, so pattern holds the real
  // name afterwards.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base != nullptr && *base != '\0' ? std::string(base) : std::string("/tmp")) + "/orvex-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  // Symbolic links in the base folder are resolved, so paths built from here match those that
  // tested code has made canonical.
  path_ = fs::canonical(pattern);
}

TempDir::~TempDir() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

fs::path TempDir::write_file(const fs::path& relative, std::string_view content) const {
  const fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  return write_whole_file(file, content);
}

fs::path TempDir::make_dir(const fs::path& relative) const {
  const fs::path dir = path_ / relative;
  fs::create_directories(dir);
  return dir;
}

std::string TempDir::read_file(const fs::path& relative) const { return read_whole_file(path_ / relative); }

std::string read_whole_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // This marks the test as failed but does not stop it; the caller still gets a string.
  EXPECT_TRUE(in.good()) << "cannot read " << file;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

fs::path write_whole_file(const fs::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file;
}

void set_modified_ns(const fs::path& file, std::int64_t ns) {
  // The access time is left alone. The modification time is split into seconds and the rest:
  // 1'500'000'000 becomes 1 s and 500'000'000 ns.
  const struct timespec times[2] = {
      {.tv_sec = 0, .tv_nsec = UTIME_OMIT},
      {.tv_sec = static_cast<time_t>(ns / 1'000'000'000), .tv_nsec = static_cast<long>(ns % 1'000'000'000)},
  };
  if (::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::runtime_error("utimensat " + file.string() + ": " + std::strerror(errno));
  }
}

}  // namespace orvex::test
