// A sync that runs out of disk space: the install root is a 1 MiB tmpfs, mounted by a child of this
// test in a mount namespace of its own, so the host sees nothing of it.
#include <gmock/gmock.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/commands/sync_fixture.hpp"
#include "support/logged_child.hpp"

namespace orvex::modpack_sync::test {
namespace {

constexpr const char* kChildVariable = "ORVEX_TEST_DISK_FULL_CHILD";

const PackFile kSmallFile{"a.txt", "alpha"};
const PackFile kMod{"mods/b.jar", bytes_of(5000, 'b')};
const PackFile kLargerMod{"mods/b.jar", bytes_of(2 * 1'048'576, 'B')};

// Run by the child only, inside its own mount namespace.
class DISABLED_SyncDiskFullChild : public SyncFixture {};

TEST_F(DISABLED_SyncDiskFullChild, FailsAndKeepsTheOldInstall) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "run by SyncDiskFull only";
  fs::create_directories(root);
  ASSERT_EQ(::mount("tmpfs", root.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
  install("1.0.0", {kSmallFile, kMod});
  const std::string record = read(".orvex-manifest.json");
  serve({kLargerMod});

  auto answer = sync(manifest("1.1.0", {kSmallFile, kLargerMod}));
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "mods/b.jar failed after 4 retries: write mods/b.jar: No space left on device (os error 28)");
  const auto errors = events.named("launcher_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(*errors[0].payload.find("message")->if_string(), answer.error());
  EXPECT_EQ(read(kSmallFile.path), kSmallFile.data);
  EXPECT_EQ(read(kMod.path), kMod.data);
  EXPECT_EQ(read(".orvex-manifest.json"), record);
  EXPECT_FALSE(staging_left());
  EXPECT_FALSE(backup_left());
}

TEST(SyncDiskFull, ARealFullDiskLeavesTheOldInstallWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  orvex::test::TempDir out;
  const std::string log = (out / "child.log").string();
  // The child's executable is this program: /proc/self/exe read here, before unshare replaces it.
  const auto spawned = orvex::test::spawn_logged(
      {"unshare", "--mount", "--propagation", "private", orvex::test::own_executable(), "--gtest_also_run_disabled_tests",
       "--gtest_filter=DISABLED_SyncDiskFullChild.FailsAndKeepsTheOldInstall"},
      {std::string(kChildVariable) + "=1"}, log);
  ASSERT_TRUE(spawned) << spawned.error();
  const pid_t child = *spawned;
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string output = platform::read_whole_file(log).value_or("");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_THAT(output, ::testing::HasSubstr("[  PASSED  ] 1 test."));
  EXPECT_THAT(output, ::testing::Not(::testing::HasSubstr("SKIPPED")));
}

}  // namespace
}  // namespace orvex::modpack_sync::test
