/*
 * Follows a staging folder from its making to its removal: preparing it clears what an earlier run
 * left and makes one folder named after the clock's time, and the guard that comes back removes
 * the whole staging folder when it is destroyed. Ownership passes on by moves, so a guard that was
 * moved from must remove nothing. Links planted before or during the preparation check that
 * neither the making nor the removal reaches a folder outside the install.
 */
#include "sync/staging/staging_guard.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "support/install_fixture.hpp"
#include "sync/staging/layout.hpp"
#include "sync/staging/link_fixture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::staging {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(StagingGuardTest, PreparesAFreshStampFolderAndClearsALeftover) {
  test::TempDir root;
  // What a crashed run left behind, stamp folder and temporary files included.
  root.write_file(".orvex-staging/20200101-000000-000000001/mods/old.jar.part", "half");
  root.write_file("mods/kept.jar", "installed");

  // A fixed time makes the folder name known beforehand: 01:02:03 and 4 ns on 6 May 2024 give
  // 20240506-010203-000000004.
  const platform::FakeClock clock(system_clock::time_point(sys_days(2024y / 5 / 6) + 1h + 2min + 3s + 4ns));
  auto guard = prepare_staging_dir(root.path(), clock);
  ASSERT_TRUE(guard) << guard.error();
  EXPECT_EQ(guard->base_dir(), root / ".orvex-staging");
  EXPECT_EQ(guard->staging_dir(), root / ".orvex-staging/20240506-010203-000000004");
  EXPECT_TRUE(fs::is_directory(guard->staging_dir()));
  // The new stamp folder must be the only child, which shows that the 2020 one went with its
  // contents.
  EXPECT_EQ(test::children_of(guard->base_dir()), std::vector<fs::path>{guard->staging_dir()});

  root.write_file(".orvex-staging/20240506-010203-000000004/mods/new.jar", "staged");
  { StagingGuard dropped = std::move(*guard); }
  EXPECT_FALSE(fs::exists(root / ".orvex-staging"));
  EXPECT_EQ(root.read_file("mods/kept.jar"), "installed");
}

TEST(StagingGuardTest, OnlyTheLastOwnerRemovesTheFolder) {
  test::TempDir root;
  auto first = prepare_staging_dir(root.path());
  ASSERT_TRUE(first) << first.error();
  StagingGuard owner = std::move(*first);
  { StagingGuard moved_from = std::move(owner); }
  EXPECT_FALSE(fs::exists(root / ".orvex-staging"));

  // A moved-from guard going away later must not remove a newer sync's staging.
  auto second = prepare_staging_dir(root.path());
  ASSERT_TRUE(second) << second.error();
  { StagingGuard stale = std::move(owner); }
  // `owner` was already emptied by the earlier move, yet both syncs use the same .orvex-staging
  // path: a guard that kept its path after a move would delete the second sync's folder here.
  EXPECT_TRUE(fs::is_directory(second->staging_dir()));
}

TEST(StagingGuardTest, TheStagingFoldersAreNeverReachedThroughALink) {
  // The stamp is worked out from the same time the clock will give, so a link can be planted at
  // the very name the preparation is about to make.
  const system_clock::time_point at = sys_days(2024y / 5 / 6) + 1h;
  const std::string stamp = stamp_name(at);
  struct Case {
    const char* name;
    std::string link;  // under the install root, to the outside folder
    bool when_stamped;  // planted as the stamp name is taken, after the leftovers are cleared
  };
  const Case cases[] = {
      {"the staging folder", ".orvex-staging", false},
      {"the staging folder, left after the clean-up", ".orvex-staging", true},
      {"this sync's stamp folder, left after the clean-up", ".orvex-staging/" + stamp, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path install = dir.make_dir("install");
    const test::OutsideFolder outside(dir);
    auto plant = [&] {
      fs::create_directories((install / c.link).parent_path());
      fs::create_directory_symlink(outside.path(), install / c.link);
    };
    if (!c.when_stamped) plant();
    // The cast is needed because a capturing lambda and nullptr have no common type; for a link
    // planted beforehand the function is empty.
    const test::PlantingClock clock(at, c.when_stamped ? std::function<void()>(plant) : nullptr);

    auto guard = prepare_staging_dir(install, clock);
    ASSERT_TRUE(guard) << guard.error();
    EXPECT_EQ(guard->staging_dir(), install / ".orvex-staging" / stamp);
    EXPECT_TRUE(test::is_real_folder(guard->base_dir()));
    EXPECT_TRUE(test::is_real_folder(guard->staging_dir()));
    // What the transfer writes there stays in the install.
    dir.write_file(fs::relative(guard->staging_dir() / "config/c.toml", dir.path()), "staged");
    EXPECT_EQ(test::content_of(install / ".orvex-staging" / stamp / "config/c.toml"), "staged");
    { StagingGuard dropped = std::move(*guard); }
    // symlink_status looks at the entry itself, so a link left behind would count as existing even
    // if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(install / ".orvex-staging")));
    EXPECT_EQ(outside.now(), outside.before());
  }
}

TEST(StagingGuardTest, AnInstallRootThatIsAFileFailsWithTheSystemText) {
  test::TempDir dir;
  const auto file = dir.write_file("install", "not a folder");
  auto guard = prepare_staging_dir(file);
  ASSERT_FALSE(guard);
  // Making a folder beneath a regular file fails with ENOTDIR, which is 20 on Linux.
  EXPECT_EQ(guard.error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace orvex::staging
