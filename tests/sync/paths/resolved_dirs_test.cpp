// The folder cache's single look at a file: which cases it answers itself and which it leaves to
// the full joins, with and without descriptors for the folders.
#include "sync/paths/resolved_dirs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "support/temp_dir.hpp"

namespace orvex::paths {
namespace {

namespace fs = std::filesystem;
using Kind = PlainLook::Kind;

class ResolvedDirsTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    tmp.write_file("root/a/file.txt", "x");
    tmp.make_dir("root/a/sub");
    ASSERT_EQ(::mkfifo((tmp / "root/a/fifo").c_str(), 0600), 0);
    fs::create_directory_symlink(tmp / "root/a", tmp / "root/link_in");
    fs::create_symlink("file.txt", tmp / "root/a/flink");
  }
  test::TempDir tmp;
};

TEST_P(ResolvedDirsTest, EachLookAnswersOnlyWhatItCanTellExactly) {
  const ResolvedDirs dirs(ResolvedRoot(tmp / "root"), GetParam());
  struct Case {
    const char* normalized;
    Kind kind;
  };
  const Case cases[] = {
      {"a/file.txt", Kind::regular},
      {"a/sub", Kind::special},
      {"a/fifo", Kind::special},
      {"a", Kind::special},
      // A link, last or on the way, is the full road's to answer.
      {"a/flink", Kind::full_road},
      {"link_in/file.txt", Kind::full_road},
      {"link_in", Kind::full_road},
      {"a/none", Kind::absent},
      {"none", Kind::absent},
      {"none/x/y", Kind::absent},
      {"a/file.txt/x", Kind::full_road},
      {"", Kind::full_road},
      {"./a/file.txt", Kind::full_road},
      {"a//file.txt", Kind::full_road},
      {"a/", Kind::full_road},
      {"/a/file.txt", Kind::full_road},
      {"a/../a/file.txt", Kind::full_road},
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "[" << c.normalized << "] pass " << pass);
      const PlainLook look = dirs.look(c.normalized);
      EXPECT_EQ(look.kind, c.kind);
      if (c.kind == Kind::regular) {
        EXPECT_EQ(look.info.st_size, 1);
      }
    }
  }
}

TEST_P(ResolvedDirsTest, AFolderFoundMissingIsLookedForAgain) {
  const ResolvedDirs dirs(ResolvedRoot(tmp / "root"), GetParam());
  EXPECT_EQ(dirs.look("new/deeper/x.bin").kind, Kind::absent);
  tmp.write_file("root/new/deeper/x.bin", "abc");
  EXPECT_EQ(dirs.look("new/deeper/x.bin").kind, Kind::regular);
  EXPECT_EQ(dirs.canonical_join("new/deeper/x.bin"), fs::canonical(tmp / "root/new/deeper/x.bin"));
}

TEST_P(ResolvedDirsTest, ARootRemovedSinceItWasResolvedGoesToTheFullRoad) {
  tmp.make_dir("gone");
  const ResolvedDirs dirs(ResolvedRoot(tmp / "gone"), GetParam());
  fs::remove(tmp / "gone");
  EXPECT_EQ(dirs.look("a").kind, Kind::full_road);
  EXPECT_EQ(dirs.look("a/b").kind, Kind::full_road);
}

TEST_P(ResolvedDirsTest, ThreadsSharingTheCacheGetTheSameAnswers) {
  for (int i = 0; i < 200; ++i) tmp.write_file(fmt::format("root/d{:02}/f{:03}", i % 20, i), "x");
  const ResolvedDirs dirs(ResolvedRoot(tmp / "root"), GetParam());
  std::vector<int> regular(8, 0);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < regular.size(); ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 200; ++i) {
          if (dirs.look(fmt::format("d{:02}/f{:03}", i % 20, i)).kind == Kind::regular) ++regular[t];
        }
      });
    }
  }
  EXPECT_EQ(regular, std::vector<int>(8, 200));
}

// The table made before any thread looks answers as the cache does, but leaves to the full road a
// name missing from a folder below the root, and the files of a folder past the descriptor budget.
TEST_P(ResolvedDirsTest, AFolderTableAnswersAsTheCacheDoes) {
  struct Case {
    const char* normalized;
    Kind kind;
    Kind past_budget;  // with only the root's descriptor
  };
  const Case cases[] = {
      {"a/file.txt", Kind::regular, Kind::full_road},
      {"a/sub", Kind::special, Kind::full_road},
      {"a/fifo", Kind::special, Kind::full_road},
      {"a", Kind::special, Kind::special},
      {"a/flink", Kind::full_road, Kind::full_road},
      {"link_in/file.txt", Kind::full_road, Kind::full_road},
      {"link_in", Kind::full_road, Kind::full_road},
      {"a/none", Kind::full_road, Kind::full_road},
      {"none", Kind::absent, Kind::absent},
      {"none/x/y", Kind::absent, Kind::absent},
      {"a/file.txt/x", Kind::full_road, Kind::full_road},
      {"", Kind::full_road, Kind::full_road},
      {"./a/file.txt", Kind::full_road, Kind::full_road},
      {"a//file.txt", Kind::full_road, Kind::full_road},
      {"a/", Kind::full_road, Kind::full_road},
      {"/a/file.txt", Kind::full_road, Kind::full_road},
      {"a/../a/file.txt", Kind::full_road, Kind::full_road},
  };
  FolderTable::Folders folders;
  std::vector<FolderTable::Id> ids;
  for (const Case& c : cases) ids.push_back(folders.add(c.normalized));
  const FolderTable table(ResolvedRoot(tmp / "root"), std::move(folders), GetParam());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(testing::Message() << "[" << cases[i].normalized << "]");
    const Kind expected = GetParam() == 1 ? cases[i].past_budget : cases[i].kind;
    const PlainLook look = table.look(ids[i], cases[i].normalized);
    EXPECT_EQ(look.kind, expected);
    if (expected == Kind::regular) {
      EXPECT_EQ(look.info.st_size, 1);
    }
  }
}

// A folder replaced by a link once the table is made: the look neither follows the link nor calls
// the file missing, and the full road answers.
TEST_P(ResolvedDirsTest, AFolderReplacedByALinkAfterTheTableIsMadeTakesTheFullRoad) {
  tmp.write_file("root/b/file.txt", "inside");
  tmp.write_file("outside/file.txt", "outside");
  for (const char* target : {"root/b", "outside"}) {
    SCOPED_TRACE(target);
    tmp.write_file("root/a/file.txt", "x");
    FolderTable::Folders folders;
    const FolderTable::Id id = folders.add("a/file.txt");
    const FolderTable table(ResolvedRoot(tmp / "root"), std::move(folders), GetParam());
    fs::remove_all(tmp / "root/a");
    fs::create_directory_symlink(tmp / target, tmp / "root/a");
    EXPECT_EQ(table.look(id, "a/file.txt").kind, Kind::full_road);
    fs::remove(tmp / "root/a");
  }
}

// 0: the default budget of descriptors; 1: only the root keeps one.
INSTANTIATE_TEST_SUITE_P(Budgets, ResolvedDirsTest, ::testing::Values(0, 1));

}  // namespace
}  // namespace orvex::paths
