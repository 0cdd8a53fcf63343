/*
 * Runs whole applies on a small install in a temp folder and compares snapshots of the tree before
 * and after. StagedInstall writes the old versions and takes the staging folder; stage() then adds
 * a new version there and returns its manifest entry, and the entries in order form the plan. A
 * failing plan has to give back the tree it started from, and a successful one the expected tree
 * with no backup stamp left behind. The last test also uses the probe and the clock to plant links
 * at chosen moments inside the apply.
 */
#include "sync/staging/apply.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "support/install_fixture.hpp"
#include "sync/staging/layout.hpp"
#include "sync/staging/link_fixture.hpp"
#include "sync/staging/staging_guard.hpp"
#include "support/temp_dir.hpp"

namespace orvex::staging {
namespace {

namespace fs = std::filesystem;
using records::ManifestFile;
using test::children_of;
using test::content_of;
using test::entry_for;
using test::snapshot;

// An install with earlier versions of some files, and this sync's staging folder.
struct StagedInstall {
  // The old files go in before the staging folder is prepared, as in a real sync. value() throws
  // if the preparation fails, so a test does not go on without a guard.
  StagedInstall() {
    dir.write_file("install/a.txt", "old a");
    dir.write_file("install/config/c.toml", "old c");
    dir.write_file("install/d.txt", "old d");
    dir.write_file("install/untouched.txt", "keep");
    dir.write_file("install/saves/world/level.dat", "the player's world");
    guard.emplace(prepare_staging_dir(install).value());
  }

  const fs::path& staging() const { return guard->staging_dir(); }

  // The returned entry keeps the path as given, so "mods\\b.jar" is staged at mods/b.jar while the
  // plan still says "mods\\b.jar". The apply has to normalise the path itself to find the file.
  ManifestFile stage(const std::string& path, const std::string& content) {
    // The transfer writes at the normalised path.
    std::string rel = path;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    dir.write_file(fs::relative(staging(), dir.path()) / rel, content);
    return entry_for(path, content);
  }

  // Every regular file under `folder`, as rel -> content.
  static std::map<std::string, std::string> files_under(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (auto& [rel, content] : snapshot(folder)) {
      // Folders are dropped so that a tree holding nothing but empty folders compares equal to an
      // empty map.
      if (content != "<dir>") out[rel] = content;
    }
    return out;
  }

  fs::path backup_root() const { return install / ".orvex-transaction-backup"; }

  // Members are destroyed in reverse order: the guard goes first, while the temp folder that holds
  // its staging still exists. `install` is built from `dir`, so it has to follow it.
  test::TempDir dir;
  fs::path install = dir / "install";
  std::optional<StagingGuard> guard;
};

// The third file fails after one replaced file (a.txt) and one new file (mods/b.jar) are in place,
// so the rollback has to do both its jobs: put an old version back and remove a file that had
// none.
TEST(ApplyStagedFilesTest, AThirdFileThatCannotBePlacedLeavesTheOldInstallWhole) {
  struct Case {
    const char* name;
    std::function<void(StagedInstall&)> prepare;  // the old install's extra state
    std::function<ManifestFile(StagedInstall&)> third;
    std::function<std::string(StagedInstall&)> error;
  };
  const Case cases[] = {
      {"a non-empty folder where the file goes",
       [](auto& t) { t.dir.write_file("install/c/inner.txt", "inside"); },
       [](auto& t) { return t.stage("c", "new c"); },
       [](auto&) { return std::string("Application transaction impossible pour c: Is a directory (os error 21)"); }},
      {"the staged file is gone after its previous version was moved",
       [](auto&) {}, [](auto&) { return entry_for("config\\c.toml", "never staged"); },
       [](auto&) {
         // The entry says "config\\c.toml" but the message has "/": errors name the normalised
         // path. The old c.toml is already in the backup when the missing staged file is noticed,
         // so it has to come back too.
         return std::string(
             "Application transaction impossible pour config/c.toml: No such file or directory (os error 2)");
       }},
      {"a file where its folder must be",
       [](auto& t) { t.dir.write_file("install/blocker", "a file"); },
       [](auto& t) { return t.stage("blocker/c.txt", "new c"); },
       [](auto&) { return std::string("Not a directory (os error 20)"); }},
      {"the first file once more",
       [](auto&) {}, [](auto&) { return entry_for("a.txt", "new a"); },
       [](auto&) { return std::string("Backup transaction impossible pour a.txt: File exists (os error 17)"); }},
      {"a path out of the root",
       [](auto&) {}, [](auto&) { return entry_for("../escape.txt", "x"); },
       [](auto& t) { return "Tentative de path traversal bloquee: " + (t.staging() / "../escape.txt").string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagedInstall t;
    c.prepare(t);
    // Taken after `prepare`, so the obstacle itself is part of the state that must survive.
    const auto before = snapshot(t.install);
    // Braced elements are evaluated left to right, so the files are staged in plan order. In the
    // repeated a.txt case the first entry has already put "old a" in the backup, and the second
    // attempt meets it there.
    const std::vector plan{t.stage("a.txt", "new a"), t.stage("mods\\b.jar", "new b"), c.third(t),
                           t.stage("d.txt", "new d"), t.stage("e/new.txt", "new e")};

    const auto result = apply_staged_files(t.install, t.staging(), plan);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error(t));

    // a.txt has its old version back, mods/b.jar (new) is gone, nothing else moved.
    EXPECT_EQ(snapshot(t.install), before);
    // The failed apply's backup folder stays, emptied by the rollback.
    const auto stamps = children_of(t.backup_root());
    // Stops the test here if the stamp is missing, since the next line indexes stamps[0].
    ASSERT_EQ(stamps.size(), 1u);
    EXPECT_EQ(StagedInstall::files_under(stamps[0]), (std::map<std::string, std::string>{}));
    // The files after the failure were never taken from the staging.
    EXPECT_EQ(content_of(t.staging() / "d.txt"), "new d");
    EXPECT_EQ(content_of(t.staging() / "e/new.txt"), "new e");
  }
}

TEST(ApplyStagedFilesTest, SuccessPlacesEveryFileAndDropsTheBackupStamp) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> plan;  // path, new content
  };
  const Case cases[] = {
      {"replaced and new files", {{"a.txt", "new a"}, {"mods\\b.jar", "new b"}, {"config/c.toml", "new c"}}},
      {"only new files", {{"e/f/g.txt", "g"}}},
      {"empty plan", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagedInstall t;
    // Starts from the old tree and overlays the plan, so files outside the plan, such as
    // untouched.txt and the saved world, are checked as well.
    auto expected = snapshot(t.install);
    std::vector<ManifestFile> plan;
    for (const auto& [path, content] : c.plan) {
      plan.push_back(t.stage(path, content));
      std::string rel = path;
      std::replace(rel.begin(), rel.end(), '\\', '/');
      expected[rel] = content;
      // Adds the folders the apply has to create: for e/f/g.txt the loop records e/f, then e, and
      // stops at the empty parent.
      for (fs::path parent = fs::path(rel).parent_path(); !parent.empty(); parent = parent.parent_path()) {
        expected[parent.generic_string()] = "<dir>";
      }
    }

    const auto result = apply_staged_files(t.install, t.staging(), plan);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(snapshot(t.install), expected);
    // The backup root stays even after an empty plan; what has to go is the stamp folder inside
    // it.
    EXPECT_TRUE(fs::is_directory(t.backup_root()));
    EXPECT_TRUE(children_of(t.backup_root()).empty());
    // Moved, not copied.
    EXPECT_EQ(StagedInstall::files_under(t.staging()), (std::map<std::string, std::string>{}));
  }
}

TEST(ApplyStagedFilesTest, EarlierFailedBackupsAreNeverTouched) {
  StagedInstall t;
  t.dir.write_file("install/.orvex-transaction-backup/20200101-000000-000000000/a.txt", "older a");
  const std::vector plan{t.stage("a.txt", "new a")};
  ASSERT_TRUE(apply_staged_files(t.install, t.staging(), plan));
  // Compares the whole backup tree: this apply's own stamp must be gone and the older one intact,
  // which clearing the entire root would break.
  EXPECT_EQ(StagedInstall::files_under(t.backup_root()),
            (std::map<std::string, std::string>{{"20200101-000000-000000000/a.txt", "older a"}}));
}

TEST(ApplyStagedFilesTest, ABackupFolderThatCannotBeMadeMovesNothing) {
  StagedInstall t;
  // A regular file holds the backup root's name, so no stamp folder can be made below it. The
  // apply has to stop before its first move, leaving a.txt at "old a".
  t.dir.write_file("install/.orvex-transaction-backup", "a file in the way");
  const auto before = snapshot(t.install);
  const std::vector plan{t.stage("a.txt", "new a")};
  const auto result = apply_staged_files(t.install, t.staging(), plan);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Not a directory (os error 20)");
  EXPECT_EQ(snapshot(t.install), before);
}

TEST(ApplyStagedFilesTest, TheBackupFoldersAreNeverReachedThroughALink) {
  using namespace std::chrono;
  // A fixed time makes the stamp name known in advance, so the links can be planted under the
  // exact name this apply will use.
  const system_clock::time_point at = sys_days(2024y / 5 / 6) + 1h;
  const std::string stamp = stamp_name(at);
  enum class When { before_apply, when_stamped, before_first_file };
  struct Case {
    const char* name;
    std::string link;  // under the install root
    bool dangling;     // to a missing name in the outside folder, else to the folder itself
    When when;
    // When set, it gives the exact error and wins over the failing last file, because the apply
    // stops before reaching that file.
    std::function<std::string(const fs::path& install)> refusal;  // none: the apply goes through
  };
  const Case cases[] = {
      {"the backup folder", ".orvex-transaction-backup", false, When::before_apply, nullptr},
      {"the backup folder, dangling", ".orvex-transaction-backup", true, When::before_apply, nullptr},
      {"this apply's stamp folder", ".orvex-transaction-backup/" + stamp, false, When::when_stamped,
       [](const fs::path&) { return std::string("File exists (os error 17)"); }},
      {"a folder of this apply's backup tree", ".orvex-transaction-backup/" + stamp + "/config", false,
       When::before_first_file, [&](const fs::path& install) {
         return "Tentative de path traversal bloquee: " +
                (install / ".orvex-transaction-backup" / stamp / "config/c.toml").string();
       }},
  };
  for (const Case& c : cases) {
    // The same plan, and once more with a last file that cannot be placed: the rollback takes the
    // previous versions back from the backup.
    for (const bool last_fails : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (last_fails ? ", last file failing" : ""));
      StagedInstall t;
      // Present in both runs, though it matters just when the plan ends with blocker/x.txt, whose
      // parent folder cannot be made.
      t.dir.write_file("install/blocker", "a file where a folder must be");
      const test::OutsideFolder outside(t.dir);
      auto expected = snapshot(t.install);
      const auto before = expected;
      auto plant = [&] {
        const fs::path to = c.dangling ? outside.path() / "gone" : outside.path();
        fs::create_directory_symlink(to, t.install / c.link);
      };
      if (c.when == When::before_apply) plant();
      // The link appears as the clock is first read, after the name's time is fixed and before the
      // stamp folder is made, so making that folder fails with os error 17.
      const test::PlantingClock clock(at, c.when == When::when_stamped ? std::function<void()>(plant) : nullptr);
      const ApplyProbe probe = [&](ApplyPoint point, std::size_t index) {
        // The stamp folder already exists at this point, so a link can be planted inside it. The
        // refusal comes at the second file, config/c.toml, when a.txt is already replaced and has
        // to be rolled back.
        if (c.when == When::before_first_file && point == ApplyPoint::before_file && index == 0) plant();
      };

      std::vector plan{t.stage("a.txt", "new a"), t.stage("config/c.toml", "new c"), t.stage("mods/new.jar", "new")};
      expected["a.txt"] = "new a";
      expected["config/c.toml"] = "new c";
      expected["mods"] = "<dir>";
      expected["mods/new.jar"] = "new";
      if (last_fails) plan.push_back(t.stage("blocker/x.txt", "x"));

      const auto result = apply_staged_files(t.install, t.staging(), plan, probe, clock);
      if (c.refusal || last_fails) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.refusal ? c.refusal(t.install) : std::string("Not a directory (os error 20)"));
        EXPECT_EQ(snapshot(t.install), before);
      } else {
        ASSERT_TRUE(result) << result.error();
        EXPECT_EQ(snapshot(t.install), expected);
      }
      // Holds for the first two cases as well: the link planted at the backup root has to be
      // replaced by a real folder, not written through.
      EXPECT_TRUE(test::is_real_folder(t.backup_root()));
      // The comparison includes modification times, so a backup written outside and taken back by
      // the rollback would still show.
      EXPECT_EQ(outside.now(), outside.before());
    }
  }
}

}  // namespace
}  // namespace orvex::staging
