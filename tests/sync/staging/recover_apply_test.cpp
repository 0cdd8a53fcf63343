// What the start of a road makes of the backup stamp folders it finds: a plan is undone, empty
// folders go, anything else stays and is told; a plan from outside moves nothing out of the root.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "link_fixture.hpp"
#include "support/install_fixture.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"
#include "sync/staging/apply_plan.hpp"
#include "sync/staging/recover_apply.hpp"

namespace orvex::staging {
namespace {

namespace fs = std::filesystem;
using test::children_of;
using test::content_of;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kStamp = "20250301-080000-000000001";

// An install of two files whose apply stopped after replacing the first and adding a third: the
// first's previous version and the plan lie in the stamp folder.
struct InterruptedInstall {
  test::TempDir dir;
  fs::path install = dir / "install";
  fs::path stamp = install / ".orvex-transaction-backup" / kStamp;

  InterruptedInstall() {
    dir.write_file("install/mods/a.jar", "new a");
    dir.write_file("install/mods/b.jar", "old b");
    dir.write_file("install/mods/c.jar", "new c");
    dir.write_file(fs::relative(stamp / "mods/a.jar", dir.path()), "old a");
  }

  void write_plan(const ApplyPlan& plan) const { ASSERT_TRUE(write_apply_plan(stamp, plan)); }
  void write_plan_text(std::string_view text) const {
    dir.write_file(fs::relative(stamp / kApplyPlanName, dir.path()), text);
  }
};

const ApplyPlan kPlanOfThree{{{"mods/a.jar", true}, {"mods/b.jar", true}, {"mods/c.jar", false}}};

TEST(RecoverApplyTest, APlanIsUndoneAndItsStampFolderRemoved) {
  InterruptedInstall at;
  at.write_plan(kPlanOfThree);
  test::LogCapture log;
  recover_interrupted_applies(at.install);

  EXPECT_EQ(content_of(at.install / "mods/a.jar"), "old a");
  EXPECT_EQ(content_of(at.install / "mods/b.jar"), "old b");  // never moved: left as it is
  EXPECT_FALSE(fs::exists(fs::symlink_status(at.install / "mods/c.jar")));
  EXPECT_TRUE(children_of(at.install / ".orvex-transaction-backup").empty());
  EXPECT_THAT(log.messages_at(log::Level::Warn),
              ElementsAre("Application interrompue annulée, version précédente rétablie (" + at.stamp.string() + ")"));

  // Nothing is left to do: a second start changes nothing and says nothing.
  log.clear();
  recover_interrupted_applies(at.install);
  EXPECT_EQ(content_of(at.install / "mods/a.jar"), "old a");
  EXPECT_TRUE(log.messages().empty());
}

TEST(RecoverApplyTest, AStampFolderWithoutAReadablePlanIsLeftOrRemoved) {
  struct Case {
    const char* name;
    std::function<void(const InterruptedInstall&)> plant;  // what lies in the stamp folder besides old a
    bool removed;
    const char* warning;  // part of the WARN line, or none
  };
  auto no_backup = [](const InterruptedInstall& at) { fs::remove_all(at.stamp / "mods"); };
  const Case cases[] = {
      {"only empty folders", [&](const InterruptedInstall& at) { no_backup(at); fs::create_directories(at.stamp / "mods/deep"); },
       true, nullptr},
      {"only the temporary of a plan cut short",
       [&](const InterruptedInstall& at) {
         no_backup(at);
         at.dir.write_file(fs::relative(at.stamp / kApplyPlanTemporaryName, at.dir.path()), "{\"files\":[");
       },
       true, nullptr},
      {"a previous version and no plan", [](const InterruptedInstall&) {}, false, "Sauvegarde de transaction sans plan conservée"},
      {"a link and no plan",
       [&](const InterruptedInstall& at) {
         no_backup(at);
         fs::create_symlink(at.install / "mods", at.stamp / "mods");
       },
       false, "Sauvegarde de transaction sans plan conservée"},
      {"a plan cut short", [](const InterruptedInstall& at) { at.write_plan_text(R"({"files":[{"path":"mods/a.jar","prev)"); },
       false, "Plan de transaction illisible, sauvegarde conservée"},
      {"a plan of another shape", [](const InterruptedInstall& at) { at.write_plan_text(R"({"files":[{"path":"mods/a.jar"}]})"); },
       false, "Plan de transaction illisible, sauvegarde conservée"},
      {"a plan that is not UTF-8", [](const InterruptedInstall& at) { at.write_plan_text("{\"files\":[{\"path\":\"\xff\",\"previous\":true}]}"); },
       false, "Plan de transaction illisible, sauvegarde conservée"},
      {"a folder in the plan's place", [](const InterruptedInstall& at) { fs::create_directories(at.stamp / kApplyPlanName); },
       false, "Plan de transaction illisible, sauvegarde conservée"},
      {"a FIFO in the plan's place",
       [](const InterruptedInstall& at) { ASSERT_EQ(::mkfifo((at.stamp / kApplyPlanName).c_str(), 0644), 0); },
       false, "Plan de transaction illisible, sauvegarde conservée"},
      {"a link to a plan in the plan's place",
       [](const InterruptedInstall& at) {
         ASSERT_TRUE(write_apply_plan(at.dir.path(), kPlanOfThree));
         fs::create_symlink(at.dir / kApplyPlanName, at.stamp / kApplyPlanName);
       },
       false, "Plan de transaction illisible, sauvegarde conservée"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterruptedInstall at;
    c.plant(at);
    const auto before = test::snapshot(at.install);
    test::LogCapture log;
    recover_interrupted_applies(at.install);

    EXPECT_EQ(test::snapshot(at.install), before);  // the install itself untouched
    EXPECT_EQ(fs::exists(fs::symlink_status(at.stamp)), !c.removed);
    if (c.warning == nullptr) {
      EXPECT_TRUE(log.messages().empty());
    } else {
      EXPECT_THAT(log.messages_at(log::Level::Warn), ElementsAre(HasSubstr(c.warning)));
      EXPECT_THAT(log.messages_at(log::Level::Warn), ElementsAre(HasSubstr(at.stamp.string())));
    }
  }
}

TEST(RecoverApplyTest, APlanMovesNothingOutsideTheRoot) {
  InterruptedInstall at;
  const test::OutsideFolder outside(at.dir);
  // A link in the install and one in the stamp folder, both to the outside folder.
  fs::create_symlink(outside.path(), at.install / "out");
  fs::create_symlink(outside.path(), at.stamp / "out");
  fs::create_symlink(outside.path() / "keep.txt", at.install / "keep-link.txt");
  const std::string up = "../../" + outside.path().filename().string();
  at.write_plan(ApplyPlan{{
      {"../" + outside.path().filename().string() + "/keep.txt", false},  // out of the root
      {(outside.path() / "keep.txt").string(), false},                    // absolute
      {"out/keep.txt", false},                                            // through the install's link
      {"out/config/other.toml", true},                                    // backup through the stamp's link
      {"keep-link.txt", false},                                           // a link to an outside file
      {"out", false},
      {"mods\\..\\" + up + "/keep.txt", false},  // ".." spelled with the other separator
      {"mods/a.jar", true},
  }});
  test::LogCapture log;
  recover_interrupted_applies(at.install);

  EXPECT_EQ(outside.now(), outside.before());
  EXPECT_EQ(content_of(at.install / "mods/a.jar"), "old a");
  // The stamp's link stays, and the plan with it.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at.stamp / kApplyPlanName)));
  EXPECT_THAT(log.messages_at(log::Level::Warn),
              ElementsAre("Application interrompue annulée en partie, sauvegarde conservée (" + at.stamp.string() + ")"));
}

}  // namespace
}  // namespace orvex::staging
