// The install record at start-up: an old record beside the executable moves to the roaming folder
// (or is dropped), then the record is rewritten for this start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher_install/install_record_handoff.hpp"
#include "base/platform/clock.hpp"
#include "base/platform/env.hpp"
#include "app/launcher_install/install_metadata.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace launcher_install = orvex::launcher_install;
namespace platform = orvex::platform;
namespace fs = std::filesystem;
using namespace std::chrono;

// Runs the start-up handling of the record in a temporary tree that has an install folder and,
// later, a data folder. The moving rules are tried on hand_off_old_install_record alone, because
// setup_install_record writes a fresh record right after the move and so hides what was moved.
// This old text differs from a fresh record in type, date and version, so stale content shows in
// whichever field is compared.
const char* const old_text = R"({"install_type":"msi","install_date":"2020-01-01T00:00:00+00:00","version":"1.0.0"})";

class InstallRecordHandoffTest : public ::testing::Test {
 protected:
  // Only the install folder is made. The data folder is left for the code under test to create,
  // and one test relies on its absence.
  InstallRecordHandoffTest() : clock_(sys_days{2025y / March / 1} + 8h) { fs::create_directories(exe_dir()); }

  fs::path exe_dir() const { return dir_ / "apps" / "Orvex"; }
  fs::path old_record() const { return exe_dir() / ".orvex-install.json"; }
  fs::path current() const { return dir_ / "data" / "fr.vesk-lorn.orvex-ulmar" / ".orvex-install.json"; }
  // ProgramFiles is not set, so a record written with this environment has the type portable.
  launcher_install::InstallEnvironment environment() const {
    return {.env = orvex::platform::fixed_env({{"XDG_DATA_HOME", (dir_ / "data").string()}}), .clock = &clock_};
  }
  // A helper that returns a value can't use ASSERT, so a failed read is reported and an empty
  // record returned; the caller's comparisons then fail too instead of reading a missing value.
  orvex::records::InstallMetadata current_record() const {
    auto read = orvex::records::parse_install_metadata(orvex::test::read_whole_file(current()));
    EXPECT_TRUE(read) << read.error();
    return read.value_or(orvex::records::InstallMetadata{});
  }

  orvex::test::TempDir dir_;
  orvex::platform::FakeClock clock_;
};

TEST_F(InstallRecordHandoffTest, OldRecordIsMovedOnlyWhenItsPlaceIsFree) {
  // What stands at the current place before the call; unknown means that no path is passed at all.
  enum class Place { absent, file, folder, unknown };
  struct Case {
    const char* name;
    std::string old_content;
    Place place;
    std::optional<std::string> expected;  // the current place's text afterwards; none: no file there
  };
  // The line feed and tab after the closing brace would be lost if the record were parsed and
  // written anew, so they prove a plain copy. The bytes ff fe are not valid UTF-8: such a record
  // is not copied, yet it is still removed.
  const std::vector<Case> cases = {
      {"free place: copied byte for byte", std::string(old_text) + "\n\t", Place::absent,
       std::string(old_text) + "\n\t"},
      {"taken place: left alone", old_text, Place::file, std::string("kept")},
      {"a folder in the place counts as taken", old_text, Place::folder, std::nullopt},
      {"no current place", old_text, Place::unknown, std::nullopt},
      {"unreadable old record is not copied", "\xff\xfe", Place::absent, std::nullopt},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    // The cases share one tree, so what the previous one left in the current place has to go
    // first, or a free place would look taken. The old record is written again each time because
    // every hand-off deletes it.
    fs::remove_all(dir_ / "data", ignored);
    dir_.write_file(old_record(), c.old_content);
    if (c.place == Place::file) dir_.write_file(current(), "kept");
    if (c.place == Place::folder) fs::create_directories(current());

    launcher_install::hand_off_old_install_record(old_record(),
                                         c.place == Place::unknown ? std::nullopt : std::optional(current()));

    EXPECT_FALSE(fs::exists(old_record())) << c.name << ": the old record goes in every case";
    if (c.expected) {
      EXPECT_EQ(orvex::test::read_whole_file(current()), *c.expected) << c.name;
    } else {
      // Asks for a regular file, not for mere existence, because in the folder case the folder is
      // still standing there.
      EXPECT_FALSE(fs::is_regular_file(current())) << c.name;
    }
  }
}

TEST_F(InstallRecordHandoffTest, MovedRecordIsThenRewrittenForThisStart) {
  dir_.write_file(old_record(), old_text);
  launcher_install::setup_install_record(exe_dir(), "2.0.10", environment());

  EXPECT_FALSE(fs::exists(old_record()));
  const auto record = current_record();
  // The moved text said msi, 2020 and 1.0.0. All three are replaced, the type because the install
  // folder lies under no ProgramFiles.
  EXPECT_EQ(record.install_type, "portable");
  EXPECT_EQ(record.install_date, "2025-03-01T08:00:00+00:00");
  EXPECT_EQ(record.version, "2.0.10");
}

TEST_F(InstallRecordHandoffTest, EveryStartRewritesTheDate) {
  launcher_install::setup_install_record(exe_dir(), "2.0.9", environment());
  EXPECT_EQ(current_record().install_date, "2025-03-01T08:00:00+00:00");
  // From 1 March 08:00, 26 hours lead to 2 March 10:00 and 15 minutes to 10:15. The microseconds
  // need six digits, where a whole second is written with none.
  clock_.advance(26h + 15min + 123456us);
  launcher_install::setup_install_record(exe_dir(), "2.0.10", environment());
  EXPECT_EQ(current_record().install_date, "2025-03-02T10:15:00.123456+00:00");
  EXPECT_EQ(current_record().version, "2.0.10");
}

TEST_F(InstallRecordHandoffTest, WithoutRoamingFolderTheOldRecordIsDroppedAndNothingWritten) {
  dir_.write_file(old_record(), old_text);
  const launcher_install::InstallEnvironment none{.env = orvex::platform::fixed_env({}), .clock = &clock_};
  // With no current place the old record is not kept as a fallback: it is deleted and no new one
  // takes over.
  launcher_install::setup_install_record(exe_dir(), "2.0.10", none);
  EXPECT_FALSE(fs::exists(old_record()));
  EXPECT_FALSE(fs::exists(dir_ / "data"));
}

}  // namespace
