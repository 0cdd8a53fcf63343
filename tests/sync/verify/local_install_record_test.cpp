// The install record: what is written for each file, how it is replaced, and how reading fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "sync/verify/local_install_manifest.hpp"
#include "support/install_fixture.hpp"
#include "sync/verify/local_install_record.hpp"

namespace orvex::verify {
namespace {

using test::InstallFixture;

// Nanoseconds in a second: the tests set file times in nanoseconds, while the record keeps whole
// seconds.
constexpr std::int64_t kSecondNs = 1'000'000'000;

// 1740816000 is 2025-03-01T08:00:00 UTC, the update time the expected records spell out. The two
// have to be changed together.
platform::FakeClock fixed_clock() {
  return platform::FakeClock(std::chrono::system_clock::time_point(std::chrono::seconds(1740816000)));
}

// Entries follow the files handed in, in order and with repeats. Digest and size come from the
// manifest, and only the time is taken from the disk.
TEST(LocalInstallRecord, WritesOneEntryPerFileHandedIn) {
  InstallFixture fx;
  // The fraction is one nanosecond short of the next second, so the expected 1'700'000'000 shows
  // that it is cut off and not rounded.
  test::set_modified_ns(fx.write("mods/a.jar", "a"), 1'700'000'000 * kSecondNs + 999'999'999);
  fx.list("mods/a.jar", "AB12", 1000);                       // size as listed, not as on disk
  // Written with a slash but listed with a backslash: the record must spell it with a slash and
  // still find the file's time. The blank digest becomes null.
  test::set_modified_ns(fx.write("config/b.toml", "b"), 1'600'000'000 * kSecondNs);
  fx.list("config\\b.toml", "  \t", 1);                      // blank digest
  fx.list("mods/absent.jar", fx.sha256_of("x"), 1);          // not on disk
  fx.list("../outside.txt", "cd", 2);                        // refused by the join
  // Pushing back an element of the same vector is allowed by the standard, even when the vector
  // has to reallocate.
  fx.manifest().files.push_back(fx.manifest().files[0]);     // handed in twice

  const auto clock = fixed_clock();
  const auto record_file = local_install_record_path(fx.root());
  ASSERT_TRUE(write_local_install_manifest(record_file, fx.manifest(), fx.root(), fx.manifest().files, clock));

  // A file that is absent, or whose path the join refuses, keeps its entry with its listed size
  // and digest. It just has no time, and the write still succeeds.
  records::LocalInstallManifest expected{"ulmar-main", "1.4.0",
                                         {"mods/a.jar", "config/b.toml", "mods/absent.jar", "../outside.txt",
                                          "mods/a.jar"},
                                         {
                                             {"mods/a.jar", "AB12", 1000, 1'700'000'000, "1.4.0"},
                                             {"config/b.toml", std::nullopt, 1, 1'600'000'000, "1.4.0"},
                                             {"mods/absent.jar", fx.sha256_of("x"), 1, std::nullopt, "1.4.0"},
                                             {"../outside.txt", "cd", 2, std::nullopt, "1.4.0"},
                                             {"mods/a.jar", "AB12", 1000, 1'700'000'000, "1.4.0"},
                                         },
                                         "2025-03-01T08:00:00+00:00"};
  // The comparison is with the real serializer, so this test checks the contents. The byte layout
  // itself is pinned by the PrettyBytes test of the manifest.
  EXPECT_EQ(test::read_whole_file(record_file), records::serialize_local_install_manifest(expected));

  auto back = read_local_install_manifest(record_file);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(records::serialize_local_install_manifest(*back), records::serialize_local_install_manifest(expected));
}

// Cut at its NUL the path would name mods/a.jar, which is there: the path names no file, so its
// entry has no time.
TEST(LocalInstallRecord, APathHoldingANulHasNoTime) {
  // The file at the shortened path exists and has a known time, so a path cut at the NUL would
  // show up as a time in the entry.
  InstallFixture fx;
  test::set_modified_ns(fx.write("mods/a.jar", "a"), 1'700'000'000 * kSecondNs);
  // The length is given because construction from a C string would stop at the NUL: 10 characters,
  // the NUL and ".x" make 13.
  const std::string path("mods/a.jar\0.x", 13);
  fx.list(path, "ab", 1);
  const auto record_file = local_install_record_path(fx.root());
  ASSERT_TRUE(write_local_install_manifest(record_file, fx.manifest(), fx.root(), fx.manifest().files));
  auto back = read_local_install_manifest(record_file);
  ASSERT_TRUE(back.has_value()) << back.error();
  ASSERT_EQ(back->entries.size(), 1u);
  // The path must come back with its NUL and the characters after it, through both the writing and
  // the reading.
  EXPECT_EQ(back->entries[0].path, path);
  EXPECT_EQ(back->entries[0].mtime, std::nullopt);
}

// Enough files for the metadata reads to be spread over threads: each entry still gets its own
// file's second, whether the file sits under plain folders, behind a link, or is not there.
TEST(LocalInstallRecord, ManyFilesEachGetTheirOwnTime) {
  InstallFixture fx;
  // This creates the folder that the link on the next line points to.
  fx.write("real/keep.txt", "k");
  std::filesystem::create_directory_symlink(fx / "real", fx / "linked");
  records::LocalInstallManifest expected{"ulmar-main", "1.4.0", {}, {}, "2025-03-01T08:00:00+00:00"};
  for (int i = 0; i < 1200; ++i) {
    // Every third file goes through the link and the others into plain folders: 6 is
    // linked/f0006.bin, and 8 is d1/f0008.bin.
    const std::string rel = fmt::format("{}/f{:04}.bin", i % 3 == 0 ? "linked" : fmt::format("d{}", i % 7), i);
    std::optional<std::uint64_t> mtime;
    // Multiples of 11 are listed but never written, so they expect no time. Some of them, such as
    // 33, lie behind the link as well.
    if (i % 11 != 0) {
      // Every file gets a second of its own, so a time stored with the wrong entry changes the
      // bytes compared at the end.
      test::set_modified_ns(fx.write(rel, "x"), (1'600'000'000 + i) * kSecondNs);
      mtime = 1'600'000'000 + i;
    }
    fx.list(rel, "ab", 1);
    expected.files.push_back(rel);
    expected.entries.push_back({rel, "ab", 1, mtime, "1.4.0"});
  }

  const auto record_file = local_install_record_path(fx.root());
  ASSERT_TRUE(write_local_install_manifest(record_file, fx.manifest(), fx.root(), fx.manifest().files, fixed_clock()));
  EXPECT_EQ(test::read_whole_file(record_file), records::serialize_local_install_manifest(expected));
}

TEST(LocalInstallRecord, ReplacesTheRecordWholeAndLeavesNoTemporaryFile) {
  InstallFixture fx;
  fx.add("a", "a");
  const auto record_file = local_install_record_path(fx.root());
  // If the new text were written over the old one without cutting it, the old spaces and braces
  // would follow it and the read below would fail on trailing text.
  fx.write_record_text(std::string(100'000, ' ') + "{}");  // longer than the new record
  ASSERT_TRUE(write_local_install_manifest(record_file, fx.manifest(), fx.root(), fx.manifest().files));
  ASSERT_TRUE(read_local_install_manifest(record_file).has_value());

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(fx.root())) names.push_back(e.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".orvex-manifest.json", "a"}));
}

// The operating system's error is passed on as it is, with no path or context added. The numbers
// are Linux error codes.
TEST(LocalInstallRecord, WriteFailuresAreReported) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&)> build;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a folder holds the record's name",
       [](InstallFixture& fx) { std::filesystem::create_directories(fx / ".orvex-manifest.json/inside"); },
       "Is a directory (os error 21)"},
      {"install root absent", [](InstallFixture&) {}, "No such file or directory (os error 2)"},
      {"install root is a file", [](InstallFixture& fx) { test::write_whole_file(fx.root(), "x"); },
       "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, because the builders change the install root itself: one leaves
    // it absent and another makes it a plain file.
    InstallFixture fx;
    c.build(fx);
    fx.add_listed("a", "a");
    auto written = write_local_install_manifest(local_install_record_path(fx.root()), fx.manifest(), fx.root(),
                                                fx.manifest().files);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), c.error);
  }
}

TEST(LocalInstallRecord, ReadingFailsWithTheReadersText) {
  struct Case {
    const char* name;
    std::function<void(InstallFixture&)> build;
    // A function and not a string, so that the JSON cases can take their expected text from the
    // parser itself.
    std::function<std::string()> error;
  };
  // Ties the file reader's message to the parser's: the same text must fail with the same words by
  // either way. The inner lambda copies the text because it is called long after this parameter is
  // gone.
  const auto json_error = [](std::string text) {
    return [text] {
      auto parsed = records::parse_local_install_manifest(text);
      EXPECT_FALSE(parsed.has_value());
      return parsed ? std::string() : parsed.error();
    };
  };
  // Cut in the middle of a key, so the text ends inside an open string.
  const std::string truncated = R"({"manifestId":"m","version":"1","files":["a"],"entr)";
  const std::string null_entries = R"({"manifestId":"m","version":"1","files":[],"entries":null,"updatedAt":"x"})";
  // Bytes that are not UTF-8 give a message of their own, without a line or column. In that case
  // 0xC3 opens a two-byte character and 0x28 cannot continue it.
  const std::vector<Case> cases = {
      {"absent", [](InstallFixture& fx) { fx.make_root(); },
       [] { return std::string("No such file or directory (os error 2)"); }},
      {"a folder", [](InstallFixture& fx) { std::filesystem::create_directories(fx / ".orvex-manifest.json"); },
       [] { return std::string("Is a directory (os error 21)"); }},
      {"not UTF-8", [](InstallFixture& fx) { fx.write_record_text("{\"manifestId\":\"\xc3\x28\"}"); },
       [] { return std::string("stream did not contain valid UTF-8"); }},
      {"truncated", [&](InstallFixture& fx) { fx.write_record_text(truncated); }, json_error(truncated)},
      {"entries null", [&](InstallFixture& fx) { fx.write_record_text(null_entries); }, json_error(null_entries)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallFixture fx;
    c.build(fx);
    auto read = read_local_install_manifest(local_install_record_path(fx.root()));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error());
  }
}

// The number stands where a string is required, on the second line, so the line must be counted
// through the line feed. The column is deliberately left open by the search text.
TEST(LocalInstallRecord, JsonErrorsCarryTheirPosition) {
  InstallFixture fx;
  fx.write_record_text("{\n  \"manifestId\": 1\n}");
  auto read = read_local_install_manifest(local_install_record_path(fx.root()));
  ASSERT_FALSE(read.has_value());
  EXPECT_NE(read.error().find(" at line 2 column "), std::string::npos) << read.error();
}

}  // namespace
}  // namespace orvex::verify
