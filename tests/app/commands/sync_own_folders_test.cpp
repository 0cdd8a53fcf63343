// The sync's own folders in the install root (the staging and transaction backup folders and
// their stamp folders) found as links to a folder elsewhere: neither a sync nor a repair writes
// through them, and both still bring the install up to date.
#include <filesystem>
#include <string>

#include "support/install_fixture.hpp"
#include "app/commands/sync_fixture.hpp"
#include "sync/staging/link_fixture.hpp"

namespace orvex::modpack_sync::test {
namespace {

const PackFile kOldA{"a.txt", "alpha"};
const PackFile kOldC{"config/c.toml", "old c"};
const PackFile kNewA{"a.txt", "alpha two"};
const PackFile kNewC{"config/c.toml", "the new c"};

class SyncOwnFolders : public SyncFixture {};

TEST_F(SyncOwnFolders, LinksInPlaceOfItsFoldersAreNeverFollowed) {
  struct Placement {
    const char* link;  // under the install root, to the outside folder
    bool dangling;     // to a missing name there instead
    bool replaced;     // the sync puts a real folder in its place; otherwise it is left alone
  };
  const Placement placements[] = {
      {".orvex-transaction-backup", false, true},
      {".orvex-transaction-backup", true, true},
      {".orvex-transaction-backup/20200101-000000-000000000", false, false},
      {".orvex-staging", false, true},
      {".orvex-staging/20200101-000000-000000000", false, true},
  };
  for (const std::string command : {"sync_modpack", "repair_modpack"}) {
    for (const Placement& p : placements) {
      SCOPED_TRACE(command + " with " + p.link + (p.dangling ? " dangling" : ""));
      fs::remove_all(root);
      install("1.0.0", {kOldA, kOldC});
      orvex::test::TempDir elsewhere;
      const orvex::test::OutsideFolder outside(elsewhere);
      fs::remove(root / ".orvex-transaction-backup");  // the empty one the install left
      fs::create_directories((root / p.link).parent_path());
      fs::create_directory_symlink(p.dangling ? outside.path() / "gone" : outside.path(), root / p.link);

      std::string raw;
      if (command == "sync_modpack") {
        serve({kNewA, kNewC});
        raw = manifest("1.1.0", {kNewA, kNewC});
      } else {
        data.write_file(fs::relative(root / kOldC.path, data.path()), "bad c");  // same size, other bytes
        raw = manifest("1.0.0", {kOldA, kOldC});
      }
      const auto answer = sync(raw, true, command);
      EXPECT_TRUE(answer) << answer.error();
      if (command == "sync_modpack") {
        EXPECT_EQ(read(kOldA.path), kNewA.data);
        EXPECT_EQ(read(kOldC.path), kNewC.data);
      } else {
        EXPECT_EQ(read(kOldC.path), kOldC.data);
      }
      EXPECT_EQ(outside.now(), outside.before());
      EXPECT_TRUE(orvex::test::is_real_folder(root / ".orvex-transaction-backup"));
      EXPECT_FALSE(fs::exists(fs::symlink_status(root / ".orvex-staging")));
      if (!p.replaced) {
        EXPECT_TRUE(fs::is_symlink(root / p.link));
      }
    }
  }
}

}  // namespace
}  // namespace orvex::modpack_sync::test
