// Removing the copies an update left beside an install folder.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/launcher_install/launcher_backups.hpp"
#include "support/log_capture.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace launcher_install = orvex::launcher_install;
namespace fs = std::filesystem;

// Checks which neighbours of an install folder count as its old copies, and that the cleanup
// removes those and nothing else. The name rule is first tried as a table, then the cleanup runs
// on a real temporary folder that mixes copies with near misses. The remaining names are compared
// as a whole set, so both a forgotten copy and a wrongly deleted neighbour fail. The log is
// captured as well, because each removal has to be announced.
std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(LauncherBackupsTest, BackupNames) {
  struct Case {
    const char* entry;
    bool backup;
  };
  // The install name must be followed by .old or .bak, and then by nothing or by a dash with any
  // text, even none. So "Product.old-" counts, while "Product.older" and "Product.old.bak" go on
  // with something other than a dash. Letter case matters throughout.
  const Case cases[] = {
      {"Product.old", true},      {"Product.bak", true},     {"Product.old-2", true}, {"Product.bak-x", true},
      {"Product.old-", true},     {"Product.older", false},  {"Product.bak2", false}, {"product.old", false},
      {"Product.OLD", false},     {"Product", false},        {"XProduct.old", false}, {"Product.old.bak", false},
  };
  for (const Case& c : cases) EXPECT_EQ(launcher_install::is_launcher_backup_name(c.entry, "Product"), c.backup) << c.entry;
}

TEST(LauncherBackupsTest, DeletesFolderAndFileBackupsBesideTheInstall) {
  orvex::test::TempDir dir;
  const fs::path apps = dir.make_dir("Apps");
  dir.write_file("Apps/Product/orvex-ulmar-launcher", "current");
  dir.write_file("Apps/Product.old/orvex-ulmar-launcher", "old");
  dir.write_file("Apps/Product.old/nested/deep/file", "old");
  dir.write_file("Apps/Product.bak-1", "file backup");
  dir.make_dir("Apps/Product.old-2");
  dir.write_file("Apps/Product.older", "keep");
  dir.write_file("Apps/product.old", "keep: case differs");
  // A link to a folder elsewhere goes as a link; what it points to stays.
  dir.write_file("Elsewhere/precious", "keep");
  fs::create_directory_symlink(dir / "Elsewhere", apps / "Product.bak");

  // Has to exist before the cleanup runs, or the messages checked below would be missed.
  orvex::test::LogCapture capture("info");
  launcher_install::cleanup_old_launcher_backups(apps / "Product");

  EXPECT_EQ(names_in(apps), (std::set<std::string>{"Product", "Product.older", "product.old"}));
  // Following the link while deleting would have emptied this folder.
  EXPECT_EQ(dir.read_file("Elsewhere/precious"), "keep");
  EXPECT_EQ(dir.read_file("Apps/Product/orvex-ulmar-launcher"), "current");
  for (const char* gone : {"Product.old", "Product.bak-1", "Product.old-2", "Product.bak"}) {
    EXPECT_TRUE(capture.contains(fmt::format("Cleaning up old launcher backup: {}", (apps / gone).string()))) << gone;
  }
  for (const auto& record : capture.records()) EXPECT_EQ(record.target, "orvex_ulmar_launcher_lib::install");
  // Four copies, four records: the spared neighbours leave no trace in the log, and no removal
  // reported a failure.
  EXPECT_EQ(capture.records().size(), 4u);
}

TEST(LauncherBackupsTest, NothingHappensWithoutANameOrAListableParent) {
  orvex::test::TempDir dir;
  dir.write_file("Product.old", "stays");
  orvex::test::LogCapture quiet;
  // The parent folder doesn't exist, so it can't be listed; the call must simply return.
  launcher_install::cleanup_old_launcher_backups(dir / "missing" / "Product");
  // The last component here is "..", and below it is the bare root: neither gives a folder name
  // from which copies could be recognised.
  launcher_install::cleanup_old_launcher_backups(dir / "x" / "..");
  launcher_install::cleanup_old_launcher_backups("/");
  EXPECT_TRUE(fs::exists(dir / "Product.old"));
  // A trailing separator still names the folder.
  launcher_install::cleanup_old_launcher_backups(dir.path().string() + "/Product/");
  // For std::filesystem a path ending in a separator has an empty file name, so the separator must
  // be dropped before name and parent are taken.
  EXPECT_FALSE(fs::exists(dir / "Product.old"));
}

}  // namespace
