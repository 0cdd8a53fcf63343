// An apply killed at any moment loses nothing: every previous version is in place or in the backup
// stamp folder, every new version staged or in place; and the recovery at the next start puts the
// whole previous install back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "support/install_fixture.hpp"
#include "support/log_capture.hpp"
#include "sync/staging/apply.hpp"
#include "sync/staging/recover_apply.hpp"
#include "sync/staging/staging_guard.hpp"
#include "support/temp_dir.hpp"
#include "sync/verify/verify_installation.hpp"

namespace orvex::staging {
namespace {

namespace fs = std::filesystem;
using records::ManifestFile;
using test::children_of;
using test::content_of;
using test::entry_for;

struct Version {
  std::string path;
  std::optional<std::string> old_content;  // none: new in this apply
  std::string new_content;
};

const std::vector<Version> kFiles = {
    {"mods/a.jar", "old a", "new a"},
    {"mods/b.jar", std::nullopt, "new b"},
    {"config/c.toml", "old c", "new c"},
    {"d.txt", "old d", "new d"},
    {"resourcepacks/deep/e.zip", std::nullopt, "new e"},
};

// Runs the apply in a child that stops for good at (point, index); answers once the child is dead.
// The child only makes system calls and ends with _exit: no test assertion, no destructor.
void apply_and_kill_at(const fs::path& install, const fs::path& staging, const std::vector<ManifestFile>& plan,
                       ApplyPoint point, std::size_t index) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    const ApplyProbe probe = [&](ApplyPoint at, std::size_t i) {
      if (at != point || i != index) return;
      const char stopped = 's';
      (void)::write(ready[1], &stopped, 1);
      for (;;) ::pause();
    };
    const auto result = apply_staged_files(install, staging, plan, probe);
    const char ended = result ? 'd' : 'f';
    (void)::write(ready[1], &ended, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  char seen = 0;
  const auto got = ::read(ready[0], &seen, 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1);
  ASSERT_EQ(seen, 's') << "the apply ended before the kill point";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// The files a full verification (no fast path) finds missing or corrupted.
std::set<std::string> not_in_place(const fs::path& install, const std::vector<ManifestFile>& files) {
  records::ModpackManifest manifest;
  manifest.files = files;
  const auto report = verify::verify_installation(manifest, install, "windows", /*fast_path=*/false);
  if (!report) {
    ADD_FAILURE() << report.error();
    return {};
  }
  std::set<std::string> out(report->missing.begin(), report->missing.end());
  out.insert(report->corrupted.begin(), report->corrupted.end());
  return out;
}

TEST(ApplyCrashTest, AKilledApplyLosesNoVersion) {
  struct Case {
    const char* name;
    ApplyPoint point;
    std::size_t index;
    std::size_t placed;  // files in their new version when the apply dies
  };
  const Case cases[] = {
      {"after 0 of 5", ApplyPoint::before_file, 0, 0},
      {"after 1 of 5", ApplyPoint::after_place, 0, 1},
      {"third moved to the backup, not yet replaced", ApplyPoint::after_backup, 2, 2},
      {"after 3 of 5", ApplyPoint::after_place, 2, 3},
      {"after 5 of 5, backup not yet cleared", ApplyPoint::after_place, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path install = dir / "install";
    dir.write_file("install/untouched.txt", "keep");
    for (const Version& v : kFiles) {
      if (v.old_content) dir.write_file(install / v.path, *v.old_content);
    }
    auto guard = prepare_staging_dir(install);
    ASSERT_TRUE(guard) << guard.error();
    std::vector<ManifestFile> plan;
    for (const Version& v : kFiles) {
      dir.write_file(fs::relative(guard->staging_dir() / v.path, dir.path()), v.new_content);
      plan.push_back(entry_for(v.path, v.new_content));
    }

    apply_and_kill_at(install, guard->staging_dir(), plan, c.point, c.index);

    const auto stamps = children_of(install / ".orvex-transaction-backup");
    ASSERT_EQ(stamps.size(), 1u);
    const fs::path& backup = stamps[0];
    for (const Version& v : kFiles) {
      SCOPED_TRACE(v.path);
      const auto in_place = content_of(install / v.path);
      if (v.old_content) {
        EXPECT_TRUE(in_place == v.old_content || content_of(backup / v.path) == v.old_content);
      }
      EXPECT_TRUE(in_place == v.new_content || content_of(guard->staging_dir() / v.path) == v.new_content);
    }
    EXPECT_EQ(content_of(install / "untouched.txt"), "keep");

    std::set<std::string> expected;
    for (std::size_t i = c.placed; i < kFiles.size(); ++i) expected.insert(kFiles[i].path);
    EXPECT_EQ(not_in_place(install, plan), expected);

    test::LogCapture log;
    recover_interrupted_applies(install);
    for (const Version& v : kFiles) EXPECT_EQ(content_of(install / v.path), v.old_content) << v.path;
    EXPECT_EQ(content_of(install / "untouched.txt"), "keep");
    EXPECT_TRUE(children_of(install / ".orvex-transaction-backup").empty());
    EXPECT_EQ(log.messages_at(log::Level::Warn),
              std::vector<std::string>{"Application interrompue annulée, version précédente rétablie (" +
                                       backup.string() + ")"});
  }
}

}  // namespace
}  // namespace orvex::staging
