// The two steps that move one file: the previous version to the backup folder, then the staged
// file into place. Each either does its move or leaves its file as it found it, with its text.
#include "sync/staging/apply_steps.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "support/install_fixture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::staging {
namespace {

namespace fs = std::filesystem;

// What is at `path`: a file's content, "<dir>", "<link>", or "<none>".
std::string what_is_at(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  // symlink_status looks at the link itself, so a dangling one reads "<link>"; following it would
  // report nothing there.
  if (fs::is_symlink(status)) return "<link>";
  if (fs::is_directory(status)) return "<dir>";
  if (auto content = test::content_of(path)) return *content;
  return "<none>";
}

// `paths` is built from `dir`, so `dir` has to stay declared first. The staging folder is not made
// here: a case that stages nothing leaves the source and its folder both missing.
struct OneFile {
  test::TempDir dir;
  ApplyPaths paths{dir / "staging/x", dir / "install/x", dir / "backup/x"};
  OneFile() {
    dir.make_dir("install");
    dir.make_dir("backup");
  }
};

// Each case states the whole result, value or error text, and what lies at both ends afterwards. A
// refused move has to leave the target as `prepare` made it, so the error cases still expect it
// there.
TEST(ApplySteps, BackUpPreviousMovesAFileOrLinkAndNothingElse) {
  struct Case {
    const char* name;
    std::function<void(OneFile&)> prepare;
    std::expected<Backup, std::string> result;
    std::string target_after, backup_after;
  };
  const std::vector<Case> cases = {
      {"nothing at the target", [](auto&) {}, Backup::none, "<none>", "<none>"},
      {"a file at the target", [](auto& f) { f.dir.write_file("install/x", "old"); }, Backup::moved, "<none>", "old"},
      {"a dangling link is moved, not followed",
       [](auto& f) { fs::create_symlink("nowhere", f.paths.target); }, Backup::moved, "<none>", "<link>"},
      {"a folder at the target",
       [](auto& f) { f.dir.write_file("install/x/save.dat", "the player's"); },
       std::unexpected(std::string("Application transaction impossible pour x: Is a directory (os error 21)")),
       "<dir>", "<none>"},
      {"a backup file already there",
       [](auto& f) {
         f.dir.write_file("install/x", "old");
         // A plain POSIX rename would silently replace this file; expecting "first old" afterwards
         // pins that an existing backup is kept and the move refused.
         f.dir.write_file("backup/x", "first old");
       },
       std::unexpected(std::string("Backup transaction impossible pour x: File exists (os error 17)")), "old",
       "first old"},
      {"the backup's folder is a file",
       [](auto& f) {
         f.dir.write_file("install/x", "old");
         f.dir.write_file("blocker", "a file");
         f.paths.backup = f.dir / "blocker/x";
       },
       std::unexpected(std::string("Backup transaction impossible pour x: Not a directory (os error 20)")), "old",
       "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneFile f;
    c.prepare(f);
    EXPECT_EQ(back_up_previous("x", f.paths), c.result);
    EXPECT_EQ(what_is_at(f.paths.target), c.target_after);
    EXPECT_EQ(what_is_at(f.paths.backup), c.backup_after);
  }
}

// The previous version is written straight into the backup and `backup` is passed by hand, so
// move_in runs without back_up_previous. After a failed move, Backup::moved means the old file has
// to travel back to the target, while Backup::none means there is nothing to bring back.
TEST(ApplySteps, MoveInPutsThePreviousVersionBackWhenItFails) {
  struct Case {
    const char* name;
    std::function<void(OneFile&)> prepare;
    Backup backup;
    std::expected<void, std::string> result;
    std::string target_after, backup_after;
  };
  const auto staged = [](OneFile& f) { f.dir.write_file("staging/x", "new"); };
  const std::vector<Case> cases = {
      {"a new file", staged, Backup::none, {}, "new", "<none>"},
      {"a replaced file: its previous version stays backed up",
       [&](auto& f) {
         staged(f);
         f.dir.write_file("backup/x", "old");
       },
       Backup::moved, {}, "new", "old"},
      {"nothing staged, previous version moved: it comes back",
       [](auto& f) { f.dir.write_file("backup/x", "old"); }, Backup::moved,
       std::unexpected(std::string("Application transaction impossible pour x: No such file or directory (os error 2)")),
       "old", "<none>"},
      {"nothing staged, nothing there before", [](auto&) {}, Backup::none,
       std::unexpected(std::string("Application transaction impossible pour x: No such file or directory (os error 2)")),
       "<none>", "<none>"},
      {"a folder holding files where the file goes",
       [&](auto& f) {
         staged(f);
         // back_up_previous refuses a target like this, so here move_in meets the folder directly
         // and has to leave it in place.
         f.dir.write_file("install/x/save.dat", "the player's");
       },
       Backup::none,
       std::unexpected(std::string("Application transaction impossible pour x: Is a directory (os error 21)")),
       "<dir>", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneFile f;
    c.prepare(f);
    EXPECT_EQ(move_in("x", f.paths, c.backup), c.result);
    EXPECT_EQ(what_is_at(f.paths.target), c.target_after);
    EXPECT_EQ(what_is_at(f.paths.backup), c.backup_after);
  }
}

}  // namespace
}  // namespace orvex::staging
