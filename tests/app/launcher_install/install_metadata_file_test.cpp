// Writing the install record: where it goes, what it says, and what happens when it cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/launcher_install/install_metadata_file.hpp"
#include "base/platform/clock.hpp"
#include "base/platform/env.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace launcher_install = orvex::launcher_install;
namespace platform = orvex::platform;
namespace fs = std::filesystem;
using namespace std::chrono;

// Checks the install record's path, text, install type and write result inside a temporary folder,
// with a fake clock in place of the real one. The fixture's environment points XDG_DATA_HOME below
// that folder, so a write made through it must land at record(), where the tests read it back. The
// start time carries half a second so that the fraction has to appear in the written date, as
// .500.
const system_clock::time_point start = sys_days{2025y / March / 1} + 8h + 500ms;

class InstallMetadataFileTest : public ::testing::Test {
 protected:
  InstallMetadataFileTest() : clock_(start) {}

  // emplace leaves an existing key alone, so a test that passes its own XDG_DATA_HOME keeps it.
  // The result points at clock_ and must not outlive the fixture.
  launcher_install::InstallEnvironment environment(std::map<std::string, std::string, std::less<>> extra = {}) const {
    extra.emplace("XDG_DATA_HOME", (dir_ / "data").string());
    return {.env = orvex::platform::fixed_env(std::move(extra)), .clock = &clock_};
  }
  // Spelled out by hand instead of asking install_metadata_path, so that a changed folder or file
  // name fails here.
  fs::path record() const { return dir_ / "data" / "fr.vesk-lorn.orvex-ulmar" / ".orvex-install.json"; }

  orvex::test::TempDir dir_;
  orvex::platform::FakeClock clock_;
};

TEST_F(InstallMetadataFileTest, PathIsInTheRoamingFolderOrNowhere) {
  EXPECT_EQ(launcher_install::install_metadata_path(environment().env), record());
  // Without XDG_DATA_HOME the path falls back to .local/share below HOME; with neither there is no
  // path at all.
  EXPECT_EQ(launcher_install::install_metadata_path(orvex::platform::fixed_env({{"HOME", "/home/ana"}})),
            fs::path("/home/ana/.local/share/fr.vesk-lorn.orvex-ulmar/.orvex-install.json"));
  EXPECT_EQ(launcher_install::install_metadata_path(orvex::platform::fixed_env({})), std::nullopt);
}

TEST_F(InstallMetadataFileTest, WritesThePrettyRecordCreatingItsFolders) {
  ASSERT_TRUE(launcher_install::write_install_metadata(dir_ / "apps" / "Orvex", "2.0.10", environment()));
  EXPECT_EQ(orvex::test::read_whole_file(record()),
            "{\n"
            "  \"install_type\": \"portable\",\n"
            "  \"install_date\": \"2025-03-01T08:00:00.500+00:00\",\n"
            "  \"version\": \"2.0.10\"\n"
            "}");
  // Only the record: the temporary it was written under is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(record().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(InstallMetadataFileTest, EveryCallReplacesTheRecordWithANewDate) {
  ASSERT_TRUE(launcher_install::write_install_metadata(dir_ / "apps", "1.0.0", environment()));
  // Midnight on a whole second: the date is then expected with no fraction at all, not with .000.
  clock_.set(sys_days{2026y / January / 2});
  ASSERT_TRUE(launcher_install::write_install_metadata(dir_ / "apps", "2.0.10", environment()));
  const std::string text = orvex::test::read_whole_file(record());
  EXPECT_NE(text.find("\"install_date\": \"2026-01-02T00:00:00+00:00\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"version\": \"2.0.10\""), std::string::npos) << text;
}

TEST_F(InstallMetadataFileTest, TypeComesFromTheFolderOnly) {
  struct Case {
    fs::path folder;
    std::string type;
  };
  // Windows path texts must be understood on whichever system runs the test, since the type is
  // decided on the text and no such folder exists here.
  const auto env = environment({{"ProgramFiles", R"(C:\Program Files)"}});
  const std::vector<Case> cases = {
      {R"(C:\Program Files\Product)", "msi"},
      {R"(D:\Games\Product)", "portable"},
      // The folder's own extension does not count: only a file name could say msi.
      {R"(D:\Games\Product.msi)", "portable"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launcher_install::make_install_metadata(c.folder, "2.0.10", env).install_type, c.type) << c.folder;
  }
  // The same rule with a path in the running system's own form.
  const auto linux_env = environment({{"ProgramFiles", (dir_ / "Program Files").string()}});
  EXPECT_EQ(launcher_install::make_install_metadata(dir_ / "Program Files" / "Orvex", "1", linux_env).install_type, "msi");
}

TEST_F(InstallMetadataFileTest, WithoutRoamingFolderNothingIsWrittenAndThatIsFine) {
  const launcher_install::InstallEnvironment none{.env = orvex::platform::fixed_env({}), .clock = &clock_};
  // Having no place for the record counts as success, so a caller can't tell this case from a real
  // write by the result.
  EXPECT_TRUE(launcher_install::write_install_metadata(dir_ / "apps", "2.0.10", none));
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(InstallMetadataFileTest, AFailedWriteIsReturned) {
  // This also creates the parent folders, so the write gets as far as the record's own name and
  // fails there.
  fs::create_directories(record());  // a folder where the file goes
  auto written = launcher_install::write_install_metadata(dir_ / "apps", "2.0.10", environment());
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("(os error"), std::string::npos) << written.error();
  // Nothing is left behind beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(record().parent_path()), fs::directory_iterator()), 1);
}

}  // namespace
