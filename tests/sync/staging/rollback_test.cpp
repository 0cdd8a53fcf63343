// Undoing an apply: every file it placed gets its previous version back or goes, and what cannot
// be restored stays in the backup folder rather than being lost.
#include "sync/staging/rollback.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "support/install_fixture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::staging {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

TEST(RollbackTransaction, RestoresEveryPlacedFileOrKeepsItsBackup) {
  struct Case {
    const char* name;
    // A path in `applied` that also has content in `backup` was a replacement and gets that
    // content back; one without, such as "b" in the second case, was new and is removed.
    Files install, backup;  // rel -> content, before the rollback
    std::vector<std::string> applied;
    Files install_after, backup_after;
  };
  // In the fourth case `blocked` is a regular file, so no folder can be made there for blocked/c:
  // its backup stays, while "a" is still restored. The fifth puts the refused path first, so
  // restoring "a" shows that a refusal does not end the rollback.
  const std::vector<Case> cases = {
      {"a replaced file gets its previous version back", {{"a", "new a"}, {"k", "kept"}}, {{"a", "old a"}}, {"a"},
       {{"a", "old a"}, {"k", "kept"}}, {}},
      {"a new file goes", {{"b", "new b"}, {"k", "kept"}}, {}, {"b"}, {{"k", "kept"}}, {}},
      {"a previous version comes back with the folder it was in", {}, {{"deep/c", "old c"}}, {"deep/c"},
       {{"deep/c", "old c"}}, {}},
      {"what cannot be put back stays in the backup",
       {{"blocked", "a file where the folder was"}, {"a", "new a"}}, {{"blocked/c", "old c"}, {"a", "old a"}},
       {"a", "blocked/c"}, {{"blocked", "a file where the folder was"}, {"a", "old a"}}, {{"blocked/c", "old c"}}},
      {"a path the join refuses is passed over", {{"a", "new a"}}, {{"a", "old a"}}, {"../outside", "a"},
       {{"a", "old a"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // This file is a sibling of both roots, so "../outside" joined to either would name it.
    dir.write_file("outside", "not the install's");
    dir.make_dir("install");
    dir.make_dir("backup");
    for (const auto& [rel, content] : c.install) dir.write_file(fs::path("install") / rel, content);
    for (const auto& [rel, content] : c.backup) dir.write_file(fs::path("backup") / rel, content);

    rollback_transaction(dir / "install", dir / "backup", c.applied);

    const auto files_under = [](const fs::path& folder) {
      Files out;
      for (const auto& [rel, content] : test::snapshot(folder)) {
        // Folders are passed over: once deep/c is restored, the backup counts as empty whether or
        // not `deep` is still there.
        if (content != "<dir>") out[rel] = content;
      }
      return out;
    };
    EXPECT_EQ(files_under(dir / "install"), c.install_after);
    EXPECT_EQ(files_under(dir / "backup"), c.backup_after);
    EXPECT_EQ(dir.read_file("outside"), "not the install's");
  }
}

}  // namespace
}  // namespace orvex::staging
