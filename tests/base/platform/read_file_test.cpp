// Reading a whole file: every byte whatever its length, and the system's text on failure.
#include "base/platform/read_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.hpp"

namespace orvex::platform {
namespace {

TEST(ReadWholeFile, EveryByteWhateverTheLength) {
  test::TempDir dir;
  std::string big(200 * 1024 + 7, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  for (const std::string& content : {std::string(), std::string("x"), std::string(65536, 'b'), big}) {
    SCOPED_TRACE(content.size());
    EXPECT_EQ(read_whole_file(dir.write_file("f", content)).value(), content);
  }
  // A regular file's text is read into room for its length and the byte that sees its end, not
  // into a buffer grown to twice that (a large manifest is held for a whole sync).
  EXPECT_LE(read_whole_file(dir.write_file("f", big)).value().capacity(), big.size() + 1);
  // Not a regular file: read to its end all the same.
  EXPECT_EQ(read_whole_file("/dev/null").value(), "");
}

TEST(ReadWholeFile, FailuresAreTheSystemText) {
  test::TempDir dir;
  EXPECT_EQ(read_whole_file(dir / "missing").error(), "No such file or directory (os error 2)");
  EXPECT_EQ(read_whole_file(dir.make_dir("folder")).error(), "Is a directory (os error 21)");
}

}  // namespace
}  // namespace orvex::platform
