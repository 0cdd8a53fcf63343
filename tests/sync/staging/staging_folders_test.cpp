// The staging folders table: which folders it makes and holds, and which it leaves to the joins.
#include "sync/staging/staging_folders.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace orvex::staging {
namespace {

namespace fs = std::filesystem;

// The folder a descriptor of the table names, told by its device and inode.
bool same_folder(int fd, const fs::path& folder) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(folder.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Plain folders are made (or only opened) and held; a link in a folder's place, or in place of a
// folder on its way, is never followed and an odd spelling never looked at: their files are the
// joins' to answer. The files of each case are taken in at once, as the downloads take a plan's.
TEST(StagingFolders, HoldsPlainFoldersAndLeavesTheRestToTheJoins) {
  test::TempDir dir;
  dir.write_file("outside/keep.txt", "x");
  const fs::path root = dir.make_dir("staging");
  fs::create_directory_symlink(dir / "outside", root / "linked");
  dir.make_dir("staging/there/already");
  struct Case {
    const char* file;
    bool held;
    const char* folder;  // relative to the root, when held
  };
  const Case cases[] = {
      {"top.bin", true, ""},
      {"mods/a.jar", true, "mods"},
      {"mods/deep/er/b.jar", true, "mods/deep/er"},
      {"there/already/c.bin", true, "there/already"},
      {"linked/d.bin", false, nullptr},
      {"linked/under/e.bin", false, nullptr},
      {"mods/./f.jar", false, nullptr},
      {"mods//g.jar", false, nullptr},
      {"../h.jar", false, nullptr},
      {"/abs/i.jar", false, nullptr},
      {"mods/../j.jar", false, nullptr},
  };
  for (const auto missing : {StagingFolders::Missing::make, StagingFolders::Missing::skip}) {
    const bool makes = missing == StagingFolders::Missing::make;
    SCOPED_TRACE(makes ? "make" : "skip");
    fs::remove_all(root / "mods");
    StagingFolders folders(root, missing);
    for (const Case& c : cases) folders.add_folder_of(c.file);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      const bool made_here = std::string(c.file).starts_with("mods/");
      const bool held = c.held && (makes || !made_here);
      const int fd = folders.folder_of(c.file);
      EXPECT_EQ(fd >= 0, held);
      EXPECT_EQ(folders.is_in_folder(root / c.file, c.file), held);
      if (held) EXPECT_TRUE(same_folder(fd, root / c.folder));
    }
    // Nothing was made through the link, nor anything for the odd spellings.
    EXPECT_FALSE(fs::exists(dir / "outside/under"));
    EXPECT_EQ(fs::exists(root / "mods/deep/er"), makes);
  }
  // Another path in a held folder is not that folder's file.
  StagingFolders folders(root, StagingFolders::Missing::skip);
  folders.add_folder_of("there/already/c.bin");
  EXPECT_FALSE(folders.is_in_folder(dir / "elsewhere/there/already/c.bin", "there/already/c.bin"));
  EXPECT_FALSE(folders.is_in_folder(root / "there/already/other.bin", "there/already/c.bin"));
}

// Past the descriptor budget a folder is neither made nor held: its files make it as without the table.
TEST(StagingFolders, FoldersPastTheBudgetAreLeftToTheirFiles) {
  test::TempDir dir;
  const fs::path root = dir.make_dir("staging");
  // The root and two folders fit.
  StagingFolders folders(root, StagingFolders::Missing::make, 3);
  const std::vector<std::string> files = {"a/1.bin", "b/2.bin", "c/3.bin", "d/4.bin"};
  for (const auto& file : files) folders.add_folder_of(file);
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(folders.folder_of(files[i]) >= 0, i < 2);
    EXPECT_EQ(fs::is_directory(root / fs::path(files[i]).parent_path()), i < 2);
  }
}

}  // namespace
}  // namespace orvex::staging
