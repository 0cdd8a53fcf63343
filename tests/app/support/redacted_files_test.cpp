// Files copied into a report line by line: line ends, invalid bytes, long lines across the read
// buffer, the read cap, and the failures of either side.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/support/redacted_files.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using orvex::platform::fixed_env;
using orvex::support::copy_file_redacted;
using orvex::support::kCopyReadCap;
using orvex::support::write_redacted_text;
using orvex::test::read_whole_file;
using orvex::test::TempDir;

TEST(CopyFileRedacted, LinesComeBackWithTheirOwnEnds) {
  // A secret 8,190 bytes into a 20 KiB line: it straddles the first 8 KiB read.
  std::string long_line = std::string(8190, 'x') + " token=SECRETVALUE123456 ";
  const std::string long_expected = std::string(8190, 'x') + " token=<REDACTED> " + std::string(20 * 1024 - long_line.size(), 'y');
  long_line += std::string(20 * 1024 - long_line.size(), 'y');
  struct Case {
    const char* name;
    std::string source;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"CR LF kept, last line without LF", "a=1\r\ntoken=abc\r\nlast", "a=1\r\ntoken=<REDACTED>\r\nlast"},
      {"LF kept, a lone CR stays inside its line", "x\ry\nsid=1\n", "x\ry\nsid=<REDACTED>\n"},
      {"invalid bytes become U+FFFD", "caf\xe9 ok\n\xff\xfe\n", "caf\xEF\xBF\xBD ok\n\xEF\xBF\xBD\xEF\xBF\xBD\n"},
      {"empty file", "", ""},
      {"empty lines", "\n\r\n\n", "\n\r\n\n"},
      {"a 20 KiB line", long_line + "\nnext\n", long_expected + "\nnext\n"},
      {"home and root masked per line", "/home/u/a\n/data/app/logs/b\n", "<USER_HOME>/a\n<ORVEX_PATH>/logs/b\n"},
  };
  TempDir dir;
  const std::vector<fs::path> roots = {"/data/app"};
  for (const Case& c : cases) {
    const fs::path source = dir.write_file("source.log", c.source);
    const fs::path destination = dir / "copy.log";
    ASSERT_TRUE(copy_file_redacted(source, destination, roots, fixed_env({{"HOME", "/home/u"}}))) << c.name;
    EXPECT_EQ(read_whole_file(destination), c.expected) << c.name;
  }
}

TEST(CopyFileRedacted, ReadsNoMoreThanTheCap) {
  TempDir dir;
  const fs::path source = dir / "big.log";
  {
    std::ofstream out(source, std::ios::binary);
    const std::string line = std::string(98, 'a') + "\n";
    for (std::uint64_t written = 0; written < 60ull * 1024 * 1024; written += line.size()) out << line;
  }
  const fs::path destination = dir / "copy.log";
  ASSERT_TRUE(copy_file_redacted(source, destination, {}, fixed_env({})));
  EXPECT_EQ(fs::file_size(destination), kCopyReadCap);
  // Cut inside a line: the cap is not a multiple of the line length.
  const std::string copy = read_whole_file(destination);
  EXPECT_EQ(copy.substr(copy.size() - 3), "aaa");
  EXPECT_EQ(copy.substr(0, 99), std::string(98, 'a') + "\n");
}

TEST(CopyFileRedacted, FailuresNameTheirSide) {
  TempDir dir;
  const fs::path missing = dir / "missing.log";
  const fs::path destination = dir / "copy.log";
  auto result = copy_file_redacted(missing, destination, {}, fixed_env({}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Lecture " + missing.string() + ": No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(destination));

  const fs::path source = dir.write_file("source.log", "a\n");
  const fs::path folder = dir.make_dir("folder");
  result = copy_file_redacted(source, folder, {}, fixed_env({}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Ecriture " + folder.string() + ": Is a directory (os error 21)");

  // A folder as the source opens but cannot be read.
  result = copy_file_redacted(folder, destination, {}, fixed_env({}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Lecture " + folder.string() + ": Is a directory (os error 21)");
}

TEST(WriteRedactedText, WritesTheRedactedTextOrSaysWhy) {
  TempDir dir;
  const fs::path file = dir / "info.txt";
  ASSERT_TRUE(write_redacted_text(file, "Hostname: x\r\npassword=p\n", {}, fixed_env({})));
  EXPECT_EQ(read_whole_file(file), "Hostname: x\npassword=<REDACTED>");
  // Truncates what was there.
  ASSERT_TRUE(write_redacted_text(file, "a", {}, fixed_env({})));
  EXPECT_EQ(read_whole_file(file), "a");
  const fs::path folder = dir.make_dir("folder");
  const auto result = write_redacted_text(folder, "a", {}, fixed_env({}));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Ecriture " + folder.string() + ": Is a directory (os error 21)");
}

}  // namespace
