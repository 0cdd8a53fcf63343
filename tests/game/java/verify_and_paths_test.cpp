// The digest check of a download, and the path rules of the unpacking and of the runtime's folders.
#include <gtest/gtest.h>

#include "game/java/archive_paths.hpp"
#include "game/java/verify_download.hpp"
#include "support/temp_dir.hpp"

namespace orvex::java {
namespace {

namespace fs = std::filesystem;

// There are three outcomes: true for a match, false for a digest that differs, and an error when
// no comparison could be made. A caller must not take the error for a mismatch or the other way
// round.
TEST(VerifyDownloadSha256, MatchMismatchAndFailClosed) {
  orvex::test::TempDir tmp;
  const auto file = tmp.write_file("jdk.tar.gz", "abc");
  // The published SHA-256 of the three bytes "abc".
  const std::string digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string upper = digest;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    fs::path file;
    std::string expected;
    std::expected<bool, std::string> result;
  };
  // Case is ignored but nothing is trimmed, so a trailing newline or a leading space makes a
  // false. Only a text that is blank throughout is an error, and the no-break space U+00A0 counts
  // as blank too. A folder can be opened but not read, hence error 21 instead of 2.
  const Case cases[] = {
      {file, digest, true},
      {file, upper, true},
      {file, digest + "\n", false},
      {file, " " + digest, false},
      {file, digest.substr(1), false},
      {file, std::string(64, '0'), false},
      // Blank: refused without even looking for the file.
      {tmp / "missing", "", std::unexpected("Refusing to verify a download with an empty checksum (fail-closed)")},
      {tmp / "missing", " \n\t\u00a0", std::unexpected("Refusing to verify a download with an empty checksum (fail-closed)")},
      {tmp / "missing", digest, std::unexpected("Cannot open for verification: No such file or directory (os error 2)")},
      {tmp.path(), digest, std::unexpected("Read error: Is a directory (os error 21)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(verify_download_sha256(c.file, c.expected), c.result);
  }
}

TEST(ArchiveSafeJoin, WindowsComponentRulesOnEveryPlatform) {
  const fs::path dest = "/data/java/.staging-1";
  // A backslash separates like a slash, and empty or `.` parts vanish. A `..` part is refused even
  // where it would stay inside, as in `a/../b`, but `..b` and `b..` are ordinary names. A drive
  // prefix is refused in any part, so `a/D:/x` fails too. An empty name gives the destination
  // itself.
  const std::pair<const char*, std::optional<fs::path>> cases[] = {
      {"bin/java", dest / "bin/java"},
      {"bin\\java.exe", dest / "bin/java.exe"},
      {"./lib//modules", dest / "lib/modules"},
      {"release", dest / "release"},
      {"", dest},
      {"../x", std::nullopt},
      {"a/../b", std::nullopt},
      {"a\\..\\b", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\x", std::nullopt},
      {"\\\\server\\share\\x", std::nullopt},
      {"//server/share/x", std::nullopt},
      {"C:x", std::nullopt},
      {"c:\\x", std::nullopt},
      {"a/D:/x", std::nullopt},
      {"a/..b", dest / "a/..b"},
      {"a/b..", dest / "a/b.."},
  };
  for (const auto& [relative, expected] : cases) EXPECT_EQ(archive_safe_join(dest, relative), expected) << relative;
}

TEST(ArchivePaths, TopFolderAndSiblings) {
  // Everything up to the first slash goes. A name without a slash is kept whole, and for `/x` the
  // dropped folder is the empty one.
  const std::pair<const char*, const char*> tops[] = {
      {"jdk-21.0.5+11/bin/java", "bin/java"}, {"jdk-21.0.5+11/", ""}, {"release", "release"}, {"a/b/c", "b/c"}, {"/x", "x"}};
  for (const auto& [name, rest] : tops) EXPECT_EQ(drop_top_folder(name), rest) << name;

  // The trailing slash matters: the plain parent of `/data/java/21/` is `/data/java/21`, which
  // would put the sibling inside the target. The root has no parent, so its sibling lands in the
  // root.
  const std::tuple<fs::path, const char*, fs::path> siblings[] = {
      {"/data/java/21", ".staging-5", "/data/java/.staging-5"},
      {"21", ".old-5", ".old-5"},
      {"/", ".old-5", "/.old-5"},
      {"/data/java/21/", ".old-5", "/data/java/.old-5"},
  };
  for (const auto& [target, name, expected] : siblings) EXPECT_EQ(sibling_path(target, name), expected) << target;
}

}  // namespace
}  // namespace orvex::java
