/*
 * Builds a log folder from a table of entries, runs the start-up's rotation and then its game log
 * retention over it, and compares what is left. Each case lists the entries before, the names that
 * must be gone, some sizes and the exact warnings; an entry not listed as gone must still exist.
 * Both steps add to one warning list, so its order is checked too. Times are set explicitly, which
 * makes the age order independent of how fast the files are created.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>

#include "app/startup/startup_retention.hpp"
#include "app/startup/startup_rotation.hpp"
#include "support/temp_dir.hpp"

namespace orvex::startup {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSecond = 1'000'000'000;

// One thing in the log folder before the start-up.
struct Entry {
  enum Kind { File, Dir, LinkOutside };
  Kind kind;
  std::string name;
  std::int64_t modified_ns = 1'700'000'000 * kSecond;
  std::uintmax_t size = 0;
};

// `extra_ns` moves the time by less than a second: -1 gives a file one nanosecond older than the
// given second.
Entry file(std::string name, std::int64_t modified_s, std::int64_t extra_ns = 0) {
  return {Entry::File, std::move(name), modified_s * kSecond + extra_ns};
}
Entry folder(std::string name) { return {Entry::Dir, std::move(name)}; }
Entry link_outside(std::string name, std::int64_t modified_s) {
  return {Entry::LinkOutside, std::move(name), modified_s * kSecond};
}
Entry sized(std::string name, std::uintmax_t size) {
  Entry entry{Entry::File, std::move(name)};
  entry.size = size;
  return entry;
}

// `count` game logs, the first one the oldest, one second apart.
std::vector<Entry> game_logs(int count, std::int64_t oldest_s = 1'700'000'100) {
  std::vector<Entry> logs;
  // Entry i is named for day i + 1 and dated `oldest_s` + i. The zero-padded day makes name order
  // and age order agree, so 01 is both the oldest and the smallest name.
  for (int i = 0; i < count; ++i) logs.push_back(file(fmt::format("minecraft-2024-01-{:02}.log", i + 1), oldest_s + i));
  return logs;
}

std::vector<Entry> operator+(std::vector<Entry> a, const std::vector<Entry>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A field left out of a case is empty and still checked where that means something: no
// `gone_after` requires every entry to survive, and no `warnings` requires that none was given.
struct LogFolderCase {
  std::string name;
  std::vector<Entry> before;
  std::set<std::string> gone_after;                    // every other entry is still there
  std::map<std::string, std::uintmax_t> sizes_after;   // regular files to measure afterwards
  std::vector<std::string> warnings;
  std::set<std::string> removal_fails = {};            // names whose deletion is made to fail
};

// GoogleTest finds this by the argument's namespace and prints the case name on failure in place
// of the raw bytes of the struct.
void PrintTo(const LogFolderCase& c, std::ostream* out) { *out << c.name; }

class LogFolderTable : public ::testing::TestWithParam<LogFolderCase> {
 protected:
  test::TempDir root;
  test::TempDir elsewhere;  // targets of the links that leave the log folder

  fs::path make(const Entry& entry) {
    const fs::path path = root / entry.name;
    switch (entry.kind) {
      case Entry::File:
        root.write_file(entry.name, "");
        // Growing the empty file sets its size without the test having to write 5 MiB of content.
        fs::resize_file(path, entry.size);
        break;
      case Entry::Dir:
        root.write_file(fs::path(entry.name) / "inside.txt", "keeps the folder non-empty");
        break;
      case Entry::LinkOutside: {
        const fs::path target = elsewhere.write_file(entry.name, "outside");
        test::set_modified_ns(target, entry.modified_ns);
        fs::create_symlink(target, path);
        break;
      }
    }
    // Has to come last: writing a file, or adding one inside a folder, would set the modification
    // time to now again.
    test::set_modified_ns(path, entry.modified_ns);
    return path;
  }
};

TEST_P(LogFolderTable, RotationThenRetention) {
  const auto& c = GetParam();
  for (const auto& entry : c.before) make(entry);

  StartupWarnings warnings;
  rotate_launcher_log(root.path(), warnings);
  // The deletion is passed in as a function answering an error number, so a failure can be
  // produced for chosen names without depending on file permissions, which would not stop a test
  // run as root.
  retain_game_logs(root.path(), warnings, [&](const fs::path& path) {
    if (c.removal_fails.contains(path.filename().string())) return EBUSY;
    return unlink_file(path);
  });

  std::vector<std::string> expected_warnings;
  for (auto warning : c.warnings) {
    // The temporary folder's path is known only at run time, so the table writes {dir}, five
    // characters, and the real path replaces it here.
    if (const auto at = warning.find("{dir}"); at != std::string::npos) warning.replace(at, 5, root.path().string());
    expected_warnings.push_back(warning);
  }
  EXPECT_EQ(warnings, expected_warnings);
  for (const auto& entry : c.before) {
    // Looks at the entry itself and does not follow links: a link whose target had been deleted
    // would still count as present here, and the loop at the end checks the targets on their own.
    const bool exists = fs::exists(fs::symlink_status(root / entry.name));
    EXPECT_EQ(exists, !c.gone_after.contains(entry.name)) << entry.name;
  }
  // The size tells which file now has a name: after a rotation launcher.log.1 must measure
  // 5'242'881 bytes, not the 12 of the generation it replaced.
  for (const auto& [name, size] : c.sizes_after) {
    ASSERT_TRUE(fs::is_regular_file(root / name)) << name;
    EXPECT_EQ(fs::file_size(root / name), size) << name;
  }
  for (const auto& entry : c.before) {
    if (entry.kind == Entry::LinkOutside) {
      EXPECT_TRUE(fs::exists(elsewhere / entry.name)) << "link target " << entry.name;
    }
  }
}

// Ten game logs are kept, so fourteen lose four, and nine plus two of equal age lose one, the
// smaller name. With twelve, two are due: 01 goes, 02 cannot be deleted and stays, and 03 is not
// taken in its place. "minecraft-.log" counts as a game log although nothing stands between its
// prefix and suffix. The case names become test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    StartupLogFolder, LogFolderTable,
    ::testing::ValuesIn(std::vector<LogFolderCase>{
        {.name = "launcher_log_of_exactly_5_MiB_stays",
         .before = {sized("launcher.log", 5'242'880)},
         .sizes_after = {{"launcher.log", 5'242'880}}},
        {.name = "one_byte_more_replaces_the_older_generation",
         .before = {sized("launcher.log", 5'242'881), sized("launcher.log.1", 12)},
         .gone_after = {"launcher.log"},
         .sizes_after = {{"launcher.log.1", 5'242'881}}},
        {.name = "a_folder_named_launcher_log_is_not_rotated",
         .before = {folder("launcher.log")}},
        {.name = "failed_rename_is_a_warning",
         .before = {sized("launcher.log", 5'242'881), folder("launcher.log.1")},
         .sizes_after = {{"launcher.log", 5'242'881}},
         .warnings = {"Rotation de launcher.log impossible: Is a directory (os error 21)"}},
        {.name = "ten_game_logs_are_all_kept", .before = game_logs(10)},
        {.name = "the_eleventh_oldest_goes",
         .before = game_logs(11),
         .gone_after = {"minecraft-2024-01-01.log"}},
        {.name = "fourteen_keep_the_ten_newest",
         .before = game_logs(14),
         .gone_after = {"minecraft-2024-01-01.log", "minecraft-2024-01-02.log", "minecraft-2024-01-03.log",
                        "minecraft-2024-01-04.log"}},
        {.name = "equal_times_delete_the_smaller_name_first",
         .before = game_logs(9) + std::vector{file("minecraft-b.log", 1'600'000'000),
                                              file("minecraft-a.log", 1'600'000'000)},
         .gone_after = {"minecraft-a.log"}},
        // One nanosecond older than the oldest: its greater name would have kept it at an equal time.
        {.name = "nanoseconds_decide_before_names",
         .before = game_logs(10, 1'700'000'100) + std::vector{file("minecraft-z.log", 1'700'000'100, -1)},
         .gone_after = {"minecraft-z.log"}},
        {.name = "at_an_equal_time_the_greater_name_stays",
         .before = game_logs(10, 1'700'000'100) + std::vector{file("minecraft-z.log", 1'700'000'100)},
         .gone_after = {"minecraft-2024-01-01.log"}},
        {.name = "a_link_leaving_the_folder_is_neither_counted_nor_deleted",
         .before = game_logs(10) + std::vector{link_outside("minecraft-link.log", 1'000)}},
        {.name = "names_and_kinds_that_are_no_game_logs",
         .before = game_logs(10) + std::vector{file("minecraft-.log", 1'600'000'000),
                                                      file("Minecraft-old.log", 1'000),
                                                      file("minecraft-old.txt", 1'000),
                                                      file("minecraft-old.log.1", 1'000),
                                                      file("xminecraft-old.log", 1'000),
                                                      folder("minecraft-folder.log")},
         .gone_after = {"minecraft-.log"}},
        {.name = "a_failed_deletion_is_a_warning_and_the_next_is_tried",
         .before = game_logs(12),
         .gone_after = {"minecraft-2024-01-01.log"},
         .warnings = {"Retention des logs: suppression de {dir}/minecraft-2024-01-02.log impossible: "
                      "Device or resource busy (os error 16)"},
         .removal_fails = {"minecraft-2024-01-02.log"}},
    }),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvex::startup
