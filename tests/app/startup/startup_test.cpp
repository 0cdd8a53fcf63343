/*
 * Tests what startup logs first, how the log folder is prepared, and how game logs are recognised
 * and ordered for retention. Trouble in the folder steps comes back as warning texts instead of
 * stopping the start, and write_first_lines turns such texts into log lines. The folder tests
 * provoke real filesystem errors in a temporary folder, so the error number and its wording are
 * part of what they compare.
 */
#include "app/startup/startup.hpp"

#include <gtest/gtest.h>

#include "app/startup/startup_retention.hpp"
#include "orvex/build_settings.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace orvex::startup {
namespace {

namespace fs = std::filesystem;

TEST(StartupFirstLines, StartedLineThenEachWarningAsWritten) {
  test::LogCapture capture;
  // The second text holds a pair of braces: a warning must reach the log as data, never as a
  // format string.
  write_first_lines({"Rotation de launcher.log impossible: Is a directory (os error 21)", "odd {} braces"});
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 fmt::format("INFO orvex_ulmar_launcher_lib: Launcher v{} started", build::version),
                                 "WARN orvex_ulmar_launcher_lib: Rotation de launcher.log impossible: Is a directory "
                                 "(os error 21)",
                                 "WARN orvex_ulmar_launcher_lib: odd {} braces",
                             }));
  // Pinned as a literal, so changing the build's version means changing this line too.
  EXPECT_EQ(build::version, "2.0.10");
}

TEST(StartupLogDir, CreatesTheFolderWithItsParentsAndReportsRotation) {
  test::TempDir root;
  const fs::path logs = root / "a" / "b" / "logs";
  EXPECT_TRUE(prepare_log_dir(logs).empty());
  EXPECT_TRUE(fs::is_directory(logs));

  const auto big = root.write_file("a/b/logs/launcher.log", "");
  // One byte more than 5 MiB (5 * 1024 * 1024 = 5,242,880), which makes the log due for rotation.
  fs::resize_file(big, 5'242'881);
  // A folder with something in it holds the rotated name, so the log cannot be moved there.
  root.make_dir("a/b/logs/launcher.log.1/full");
  // Reached through a link: the checks work on the canonical folder all the same.
  fs::create_directory_symlink(logs, root / "via-link");
  EXPECT_EQ(prepare_log_dir(root / "via-link"),
            (StartupWarnings{"Rotation de launcher.log impossible: Is a directory (os error 21)"}));
}

TEST(StartupLogDir, NoCanonicalFormMeansNoRotationNoRetentionNoWarning) {
  test::TempDir root;
  root.write_file("blocker", "a file where a folder should be");
  EXPECT_TRUE(prepare_log_dir(root / "blocker" / "logs").empty());
}

TEST(StartupRetention, AnUnlistableFolderIsAWarning) {
  test::TempDir root;
  const auto not_a_folder = root.write_file("logs", "");
  StartupWarnings warnings;
  retain_game_logs(not_a_folder, warnings);
  EXPECT_EQ(warnings, (StartupWarnings{"Retention des logs: lecture du dossier impossible: Not a directory (os error 20)"}));
}

TEST(StartupRetention, NewestFirstThenGreaterNameThenNameless) {
  // The 7 wins despite its low name; the ties at 5 go c, b, a, and "/" comes last because it has
  // no file name.
  std::vector<RetentionCandidate> candidates = {
      {5, "/d/minecraft-b.log"}, {5, "/"}, {5, "/d/minecraft-a.log"}, {7, "/d/minecraft-0.log"}, {5, "/d/minecraft-c.log"}};
  sort_newest_first(candidates);
  std::vector<std::string> order;
  for (const auto& c : candidates) order.push_back(c.path.string());
  EXPECT_EQ(order, (std::vector<std::string>{"/d/minecraft-0.log", "/d/minecraft-c.log", "/d/minecraft-b.log",
                                             "/d/minecraft-a.log", "/"}));
}

TEST(StartupRetention, GameLogNames) {
  // Matching is by bytes and case: nothing is needed between prefix and suffix, and invalid UTF-8
  // there is accepted.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"minecraft-.log", true},       {"minecraft-2024-05-01T10-00-00Z.log", true},
      {"Minecraft-x.log", false},     {"minecraft-x.LOG", false},
      {"minecraft-x.txt", false},     {"minecraft.log", false},
      {"minecraft-", false},          {"minecraft-\xff\xfe.log", true},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_game_log_name(name), expected) << name;
}

}  // namespace
}  // namespace orvex::startup
