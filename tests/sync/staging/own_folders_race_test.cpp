// An own folder is never opened through a link, even one swapped in between the look at the entry
// and its opening: a second thread keeps exchanging the folder with a link to an outside folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include "base/platform/unique_fd.hpp"
#include "support/temp_dir.hpp"
#include "sync/staging/own_folders.hpp"

namespace orvex::staging {
namespace {

namespace fs = std::filesystem;

bool is_link_at(int dir, const char* name) {
  struct stat info{};
  return ::fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

TEST(OwnFoldersRaceTest, AFolderSwappedWithALinkIsNeverOpenedThroughIt) {
  test::TempDir dir;
  const fs::path outside = dir.make_dir("outside");
  const fs::path root = dir.make_dir("root");
  fs::create_directory(root / "name");
  fs::create_symlink(outside, root / "spare");
  struct stat outside_info{};
  ASSERT_EQ(::stat(outside.c_str(), &outside_info), 0);
  const platform::UniqueFd root_fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(root_fd);

  std::atomic<bool> done{false};
  std::thread swapper([&] {
    while (!done.load(std::memory_order_relaxed)) {
      // The link at `name` was replaced by a folder: `spare` holds the old folder, and a link
      // takes its place again. Only this thread changes `spare`.
      if (!is_link_at(root_fd.get(), "spare") && !is_link_at(root_fd.get(), "name")) {
        (void)::unlinkat(root_fd.get(), "spare", AT_REMOVEDIR);
        (void)::symlinkat(outside.c_str(), root_fd.get(), "spare");
      }
      (void)::renameat2(root_fd.get(), "name", root_fd.get(), "spare", RENAME_EXCHANGE);
    }
  });

  int answered = 0;
  int outside_opened = 0;
  for (int i = 0; i < 20'000; ++i) {
    auto folder = open_own_folder(root_fd.get(), "name", Existing::reuse);
    if (!folder) continue;  // met mid-swap: refused, which is fine
    ++answered;
    struct stat info{};
    ASSERT_EQ(::fstat(folder->fd.get(), &info), 0);
    if (info.st_dev == outside_info.st_dev && info.st_ino == outside_info.st_ino) ++outside_opened;
  }
  done = true;
  swapper.join();

  EXPECT_EQ(outside_opened, 0);
  EXPECT_GT(answered, 0);
}

}  // namespace
}  // namespace orvex::staging
