// Version order, the anti-rollback floor and its file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/update/version_floor.hpp"
#include "app/update/version_rules.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace orvex::update;
using orvex::test::TempDir;

// Checks how two versions are ordered, what is done when they have no order, and the stored floor
// that a proposed version has to exceed. compare_versions reports a missing order as Unparseable,
// while is_newer_version, max_version and passes_version_floor each settle that case in their own
// way. raise_version_floor takes two versions and keeps the greatest in `.version-floor`, which
// read_version_floor reads back. The file tests work in a temporary folder of their own.
const char* name(VersionOrder order) {
  switch (order) {
    case VersionOrder::Less: return "Less";
    case VersionOrder::Equal: return "Equal";
    case VersionOrder::Greater: return "Greater";
    case VersionOrder::Unparseable: return "Unparseable";
  }
  // Reached only by a value outside the enum. The switch has no default label, so a compiler can
  // warn when a new enumerator is not handled.
  return "?";
}

TEST(VersionRules, CompareVersions) {
  struct Case {
    std::string a, b;
    VersionOrder want;
  };
  // Parts are compared as numbers, so 2.0.10 is above 2.0.9, and missing parts count as 0, so 2.0
  // equals 2.0.0. A suffix after - or + plays no part. Blanks, a leading v, empty parts and
  // numbers above 18446744073709551615, the largest 64-bit value, leave the pair without an order,
  // whichever side they are on.
  const std::vector<Case> cases = {
      {"2.0.10", "2.0.9", VersionOrder::Greater},
      {"2.0", "2.0.0", VersionOrder::Equal},
      {"1.2", "1.2.0.0", VersionOrder::Equal},
      {"10.0", "9.9.9", VersionOrder::Greater},
      {"1.2.3", "1.2.4", VersionOrder::Less},
      {"2.0.10-beta", "2.0.10", VersionOrder::Equal},
      {"2.0.10+5", "2.0.10", VersionOrder::Equal},
      {"1.2.3-rc1+x", "1.2.3", VersionOrder::Equal},
      {"1.2.3+build-7", "1.2.3", VersionOrder::Equal},
      {"007", "7", VersionOrder::Equal},
      {"18446744073709551615", "18446744073709551614", VersionOrder::Greater},
      {"v2.0.10", "2.0.10", VersionOrder::Unparseable},
      {" 2.0.10", "2.0.10", VersionOrder::Unparseable},
      {"2.0.10 ", "2.0.10", VersionOrder::Unparseable},
      {"", "2.0.10", VersionOrder::Unparseable},
      {"2..0", "2.0", VersionOrder::Unparseable},
      {"2.0.", "2.0", VersionOrder::Unparseable},
      {"-1", "1", VersionOrder::Unparseable},
      {"+1", "1", VersionOrder::Unparseable},
      {"184467440737095516150", "1", VersionOrder::Unparseable},  // 21 digits
      {"18446744073709551616", "1", VersionOrder::Unparseable},   // u64 + 1
      {"2.0.10", "beta", VersionOrder::Unparseable},
      {"2.0.10", "", VersionOrder::Unparseable},
  };
  for (const auto& c : cases) {
    // Compared by name so that a failure prints "Less" or "Greater" instead of a bare number.
    EXPECT_STREQ(name(compare_versions(c.a, c.b)), name(c.want)) << "'" << c.a << "' vs '" << c.b << "'";
  }
}

TEST(VersionRules, ParseVersionParts) {
  // The suffix runs to the end of the text: the dot inside "beta.4" does not start a fourth part.
  EXPECT_EQ(parse_version("1.2.3-beta.4"), (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(parse_version("18446744073709551615"), (std::vector<std::uint64_t>{18446744073709551615ull}));
  EXPECT_EQ(parse_version("1.2.3.4.5.6.7.8.9.10.11"), (std::vector<std::uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(parse_version("1.x"), std::nullopt);
}

TEST(VersionRules, IsNewerVersion) {
  struct Case {
    std::string offered, current;
    bool want;
  };
  // Where there is no order, a different text counts as newer: "beta" is newer than 2.0.10 but not
  // than "beta", and "2.0.10 " with its trailing blank is newer than 2.0.10.
  const std::vector<Case> cases = {
      {"2.1.0", "2.0.10", true}, {"2.0.10", "2.0.10", false}, {"2.0.9", "2.0.10", false},
      {"beta", "2.0.10", true},  {"beta", "beta", false},     {"2.0.10 ", "2.0.10", true},
      {"2.0", "2.0.0", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.offered, c.current), c.want) << c.offered << " / " << c.current;
}

TEST(VersionRules, MaxVersion) {
  struct Case {
    std::string a, b, want;
  };
  // The answer comes back trimmed. A blank side gives way to the other, and a tie or a missing
  // order keeps the first argument: "abc" and "1.0" give "abc", swapped they give "1.0", and " 2.0
  // " against "2.0.0" gives "2.0".
  const std::vector<Case> cases = {
      {"abc", "1.0", "abc"},      {"1.0", "abc", "1.0"},      {"", " 1.0 ", "1.0"},  {" 1.0\t", "", "1.0"},
      {"", "", ""},               {"1.0", "2.0", "2.0"},      {"2.0", "1.0", "2.0"}, {" 2.0 ", "2.0.0", "2.0"},
      {"2.0.0", "2.0", "2.0.0"},  {"   ", "\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(max_version(c.a, c.b), c.want) << "'" << c.a << "' / '" << c.b << "'";
}

TEST(VersionRules, PassesVersionFloor) {
  struct Case {
    std::string proposed;
    std::optional<std::string> floor;
    bool want;
  };
  const std::vector<Case> cases = {
      {"2.0.10", "2.0.10", false}, {"2.0.11", "2.0.10", true},  {"2.0.9", "2.0.10", false},
      {"beta", "2.0.10", true},    {"2.0.10", "beta", true},    {"2.0.10", std::nullopt, true},
      {"2.0.10", "   ", true},     {" 2.0.11 ", " 2.0.10 ", true}, {"2.0.10.0", "2.0.10", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passes_version_floor(c.proposed, c.floor), c.want) << c.proposed << " over " << c.floor.value_or("(none)");
  }
}

class VersionFloorFile : public ::testing::Test {
 protected:
  TempDir dir;
  // Must stay below `dir`: members are initialised in the order they are declared, and this one
  // reads dir.path().
  orvex::platform::DataDir data_dir{dir.path()};
  std::filesystem::path file() const { return dir / ".version-floor"; }
};

TEST_F(VersionFloorFile, ReadTrimsAndTreatsBlankAsNone) {
  // The folder is there but the file is not yet.
  EXPECT_EQ(read_version_floor(data_dir), std::nullopt);
  dir.write_file(".version-floor", "  \n\t ");
  EXPECT_EQ(read_version_floor(data_dir), std::nullopt);
  dir.write_file(".version-floor", " 2.0.12\n");
  EXPECT_EQ(read_version_floor(data_dir), "2.0.12");
  // These two bytes are not valid UTF-8; such content reads as no floor instead of failing.
  dir.write_file(".version-floor", "\xff\xfe");
  EXPECT_EQ(read_version_floor(data_dir), std::nullopt);
  // A DataDir holds a folder or the error from looking it up, and the error also reads as no
  // floor.
  EXPECT_EQ(read_version_floor(std::unexpected("no folder")), std::nullopt);
}

TEST_F(VersionFloorFile, RaiseWritesTheBareGreatest) {
  struct Case {
    std::optional<std::string> stored;
    std::string first, second;
    std::optional<std::string> want;  // the file's whole content afterwards; none: absent
  };
  // The greatest of the stored text and the two arguments is kept: 2.0.10 stored, with 2.1.0 and
  // 2.0.10 passed in, ends at 2.1.0. A stored 3.0.0 stays in place against two lower arguments.
  const std::vector<Case> cases = {
      {std::nullopt, "2.0.10", "2.0.10", "2.0.10"},
      {"   ", "2.0.10", "2.0.10", "2.0.10"},
      {"3.0.0", "2.0.10", "2.0.10", "3.0.0"},
      {"2.0.9", "2.0.10", "2.0.10", "2.0.10"},
      {"2.0.10", "2.1.0", "2.0.10", "2.1.0"},
      {"odd", "2.0.10", "2.0.10", "2.0.10"},   // an unordered floor gives way to the candidate
      {"2.0.10", "odd", "2.0.10", "odd"},      // an unordered first argument replaces any floor
      {std::nullopt, "", "", std::nullopt},    // nothing to write
      {std::nullopt, " 2.0.10 ", "", "2.0.10"},
  };
  for (const auto& c : cases) {
    // Removes what the round before left, so that a case without a stored floor really starts
    // without a file.
    std::filesystem::remove(file());
    if (c.stored) dir.write_file(".version-floor", *c.stored);
    raise_version_floor(data_dir, c.first, c.second);
    if (c.want) {
      EXPECT_EQ(dir.read_file(".version-floor"), *c.want) << c.stored.value_or("(none)") << " + " << c.first;
    } else {
      EXPECT_FALSE(std::filesystem::exists(file()));
    }
  }
}

TEST_F(VersionFloorFile, RaiseLeavesAnEqualOrHigherFloorUntouched) {
  dir.write_file(".version-floor", "3.0.0");
  // The inode number is taken because the content cannot tell: a file needlessly replaced would
  // hold the same 3.0.0.
  struct stat before{};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);
  raise_version_floor(data_dir, "2.0.10", "2.0.10");
  // Equal although written differently: 3.0 counts as 3.0.0, so there is nothing to raise.
  raise_version_floor(data_dir, "3.0.0", "3.0");
  struct stat after{};
  ASSERT_EQ(::stat(file().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);  // never replaced
  EXPECT_EQ(dir.read_file(".version-floor"), "3.0.0");
}

TEST_F(VersionFloorFile, RaiseReplacesTheFileWhole) {
  // A new file renamed over the old one, never the old one rewritten: a reader or a crash mid-way
  // sees the old floor or the new one, never a cut one.
  dir.write_file(".version-floor", "2.0.9");
  struct stat before{};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);
  raise_version_floor(data_dir, "2.0.10", "2.0.10");
  struct stat after{};
  ASSERT_EQ(::stat(file().c_str(), &after), 0);
  // The new file has to exist beside the old one until the rename, so the two cannot share an
  // inode number.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(dir.read_file(".version-floor"), "2.0.10");
}

TEST_F(VersionFloorFile, RaiseCreatesTheFolderAndIgnoresFailures) {
  const orvex::platform::DataDir nested{dir / "a" / "b"};
  // Neither a nor b exists yet; both are created on the way.
  raise_version_floor(nested, "2.0.10", "2.0.10");
  EXPECT_EQ(orvex::test::read_whole_file(dir / "a" / "b" / ".version-floor"), "2.0.10");
  // A folder where the file should be: nothing written, nothing thrown.
  dir.make_dir("blocked/.version-floor");
  raise_version_floor(orvex::platform::DataDir{dir / "blocked"}, "2.0.10", "2.0.10");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "blocked" / ".version-floor"));
  // Without a data folder there is nowhere to write. The call has to return normally, which is all
  // that can be checked.
  raise_version_floor(std::unexpected("no folder"), "2.0.10", "2.0.10");
}

TEST_F(VersionFloorFile, RacingRaisersEndAtTheGreatest) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 16; ++i) {
    // i is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([this, i] {
      // 7 and 16 have no common factor, so no patch number comes twice: i = 0, 1, 2, 3 give 0, 7,
      // 14, 5. The greatest, 15, comes from i = 9, so it is neither the first nor the last thread
      // to start.
      const std::string version = "2.0." + std::to_string(i * 7 % 16);  // every patch 0..15, shuffled
      // Repeated so that the raises overlap. Reading, comparing and writing must act as one step:
      // a thread that had read an old floor could otherwise write 2.0.7 over 2.0.15.
      for (int round = 0; round < 20; ++round) raise_version_floor(data_dir, version, version);
    });
  }
  // Joined before the file is read, and because destroying a thread that is still joinable ends
  // the program.
  for (auto& t : threads) t.join();
  EXPECT_EQ(dir.read_file(".version-floor"), "2.0.15");
  // Nothing but the floor is left behind in the folder.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++entries;
  // Temporary or lock files left over from the raises would be counted here.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
