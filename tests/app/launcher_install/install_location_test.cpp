// get_install_location's reader: the executable's place decides the type, the record gives the date.
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/launcher_install/install_location.hpp"
#include "base/platform/env.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace launcher_install = orvex::launcher_install;
namespace platform = orvex::platform;
namespace fs = std::filesystem;

// Checks how the reader combines the executable's path, the environment and an install record into
// one answer. The fixture places the executable, the roaming record and the copy beside the
// executable under one temporary folder, and `env` points the lookup there, so those tests do not
// depend on the machine's own folders. The final test instead asks about the running test process
// and compares with /proc.
const char* const valid_record =
    R"({"install_type":"msi","install_date":"2025-03-01T08:00:00+00:00","version":"1.0.0"})";
// Type, date and version all differ from `valid_record`, so the date read back tells which of the
// two files was used.
const char* const other_record =
    R"({"install_type":"portable","install_date":"2024-12-24T18:30:00.250+00:00","version":"0.9.0"})";

class InstallLocationTest : public ::testing::Test {
 protected:
  fs::path exe() const { return dir_ / "Program Files" / "Orvex" / "orvex-ulmar-launcher"; }
  fs::path roaming_record() const { return dir_ / "data" / "fr.vesk-lorn.orvex-ulmar" / ".orvex-install.json"; }
  fs::path beside_record() const { return exe().parent_path() / ".orvex-install.json"; }

  // ProgramFiles is the parent of the executable's folder, which is what makes the location count
  // as standard; XDG_DATA_HOME leads to the roaming record.
  orvex::platform::EnvLookup env() const {
    return orvex::platform::fixed_env({{"XDG_DATA_HOME", (dir_ / "data").string()},
                                       {"ProgramFiles", (dir_ / "Program Files").string()}});
  }

  orvex::test::TempDir dir_;
};

TEST_F(InstallLocationTest, ReportsTheExecutablesPlace) {
  dir_.write_file(roaming_record(), valid_record);
  const auto info = launcher_install::read_install_location("2.0.10", exe(), env());
  EXPECT_EQ(info.installType, "msi");
  EXPECT_EQ(info.installDir, (dir_ / "Program Files" / "Orvex").string());
  EXPECT_EQ(info.binaryPath, exe().string());
  EXPECT_TRUE(info.isStandardLocation);
  // The own version, not the one in the record.
  EXPECT_EQ(info.version, "2.0.10");
  EXPECT_EQ(info.installDate, "2025-03-01T08:00:00+00:00");
}

TEST_F(InstallLocationTest, AnUnknownExecutableIsReportedAsUnknown) {
  // An error in place of the path stands for a process that could not find its own executable.
  const auto info =
      launcher_install::read_install_location("2.0.10", std::unexpected(std::string("no /proc")), env());
  EXPECT_EQ(info.installType, "unknown");
  EXPECT_EQ(info.installDir, "");
  EXPECT_EQ(info.binaryPath, "");
  EXPECT_FALSE(info.isStandardLocation);
  EXPECT_EQ(info.version, "2.0.10");
  // The date is empty here, unlike the "unknown" given when the executable is known but no usable
  // record exists.
  EXPECT_EQ(info.installDate, "");
}

TEST_F(InstallLocationTest, InstallDateFromTheFirstRecordThatCanBeRead) {
  struct Case {
    const char* name;
    const char* roaming;  // nullptr: absent; "/": a folder in its place
    const char* beside;
    std::string date;
  };
  // The search moves on only when the roaming file cannot be read as text: absent, a folder, or
  // holding the byte 0xff, which UTF-8 never contains. Once text is read the choice is final, so a
  // record without a date gives "unknown" even though the copy beside has one. A date without a
  // version is also refused.
  const std::vector<Case> cases = {
      {"roaming record", valid_record, other_record, "2025-03-01T08:00:00+00:00"},
      {"no roaming record: the copy beside", nullptr, other_record, "2024-12-24T18:30:00.250+00:00"},
      {"unreadable roaming record: the copy beside", "/", other_record, "2024-12-24T18:30:00.250+00:00"},
      {"roaming record not UTF-8: the copy beside", "{\"install_date\":\"\xff\"}", other_record,
       "2024-12-24T18:30:00.250+00:00"},
      {"a readable but invalid roaming record is not passed over", R"({"install_type":"msi"})", other_record,
       "unknown"},
      {"date but no version", R"({"install_type":"msi","install_date":"2025-03-01T08:00:00+00:00"})", nullptr,
       "unknown"},
      {"not JSON", "install_date=2025", nullptr, "unknown"},
      {"none at all", nullptr, nullptr, "unknown"},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    // Each case starts from empty folders; otherwise the folder that one case puts at the record's
    // path would still be there when the next writes a file.
    fs::remove_all(dir_ / "data", ignored);
    fs::remove_all(dir_ / "Program Files", ignored);
    fs::create_directories(exe().parent_path());
    if (c.roaming != nullptr && std::string(c.roaming) == "/") {
      // A folder at the record's path makes reading fail whatever the user's permissions, which a
      // mode change would not do for root.
      fs::create_directories(roaming_record());
    } else if (c.roaming != nullptr) {
      dir_.write_file(roaming_record(), c.roaming);
    }
    if (c.beside != nullptr) dir_.write_file(beside_record(), c.beside);
    EXPECT_EQ(launcher_install::read_install_location("2.0.10", exe(), env()).installDate, c.date) << c.name;
  }
}

TEST_F(InstallLocationTest, WithoutRoamingFolderTheCopyBesideIsRead) {
  dir_.write_file(beside_record(), other_record);
  const auto info = launcher_install::read_install_location("2.0.10", exe(), orvex::platform::fixed_env({}));
  EXPECT_EQ(info.installDate, "2024-12-24T18:30:00.250+00:00");
  EXPECT_EQ(info.installType, "portable");
  // The executable's path is the same as in the other tests, but without ProgramFiles in the
  // environment it no longer counts as standard.
  EXPECT_FALSE(info.isStandardLocation);
}

TEST(GetInstallLocationTest, DescribesThisProcess) {
  const auto info = launcher_install::get_install_location();
  EXPECT_EQ(info.version, launcher_install::configured_version());
  // The kernel's link gives the path of the running binary, so the expected value does not come
  // from the code under test.
  EXPECT_EQ(info.binaryPath, fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(info.installDir, fs::read_symlink("/proc/self/exe").parent_path().string());
}

}  // namespace
