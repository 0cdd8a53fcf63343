// The built launcher answers --version alone, before it touches anything.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/platform/run_captured.hpp"
#include "orvex/build_settings.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the built launcher as a child process in an emptied environment and checks that --version
// prints the version, exits with 0 and leaves the data, home and runtime folders empty. The binary
// is taken from ORVEX_TEST_BINARY_DIR, or else from the folder above the one that holds the
// running test program.
fs::path launcher_binary() {
  if (const char* dir = std::getenv("ORVEX_TEST_BINARY_DIR"); dir != nullptr && *dir != '\0') {
    return fs::path(dir) / "orvex-ulmar-launcher";
  }
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "orvex-ulmar-launcher";
}

bool empty_folder(const fs::path& folder) { return fs::is_directory(folder) && fs::is_empty(folder); }

TEST(LauncherBinary, VersionFlagAnswersBeforeAnythingRuns) {
  orvex::test::TempDir dir;
  const fs::path data = dir.make_dir("data");
  const fs::path home = dir.make_dir("home");
  const fs::path runtime = dir.make_dir("runtime");
  // XDG rules ask for a runtime folder open to its owner alone, mode 0700.
  fs::permissions(runtime, fs::perms::owner_all);
  // No display, and folders that must stay as they are.
  auto run = orvex::platform::run_captured(
      "/usr/bin/env",
      {"-i", "XDG_DATA_HOME=" + data.string(), "HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
       launcher_binary().string(), "--version"},
      std::chrono::seconds(60));
  ASSERT_TRUE(run) << run.error();
  ASSERT_FALSE(run->timed_out);
  EXPECT_EQ(run->exit_code, 0) << run->standard_error;
  EXPECT_EQ(run->standard_output, std::string(orvex::build::version) + "\n");
  // The line above follows the build constant; this one pins the text, so it has to change with
  // each new version.
  EXPECT_EQ(run->standard_output, "2.0.10\n");
  EXPECT_EQ(run->standard_error, "");
  EXPECT_TRUE(empty_folder(data));
  EXPECT_TRUE(empty_folder(home));
  EXPECT_TRUE(empty_folder(runtime));
}

}  // namespace
