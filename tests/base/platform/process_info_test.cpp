#include "base/platform/process_info.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace orvex::platform {
namespace {

// A child that has ended and been reaped: its pid names no process (until the kernel reuses it).
pid_t reaped_child_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(ProcessInfo, AliveOnlyForARealProcess) {
  EXPECT_TRUE(process_alive(::getpid()));
  EXPECT_TRUE(process_alive(1)) << "pid 1 exists; even when it may not be signalled it counts";
  // 0 and negative values would address process groups.
  EXPECT_FALSE(process_alive(0));
  EXPECT_FALSE(process_alive(-1));
  EXPECT_FALSE(process_alive(reaped_child_pid()));
}

TEST(ProcessInfo, NameAndExecutableOfThisProcess) {
  const auto exe = executable_path();
  ASSERT_TRUE(exe.has_value()) << exe.error();
  EXPECT_EQ(exe->filename(), "test_base_platform");
  EXPECT_EQ(process_exe_path(::getpid()), exe);

  const auto name = process_name(::getpid());
  ASSERT_TRUE(name.has_value()) << name.error();
  // The kernel keeps the first 15 bytes of the executable's name as the process name.
  EXPECT_EQ(*name, "test_base_platf");
}

TEST(ProcessInfo, GoneProcessesAnswerErrors) {
  const pid_t gone = reaped_child_pid();
  const auto name = process_name(gone);
  ASSERT_FALSE(name.has_value());
  EXPECT_NE(name.error().find("No such file or directory (os error 2)"), std::string::npos) << name.error();
  EXPECT_FALSE(process_exe_path(gone).has_value());
  EXPECT_FALSE(process_name(0).has_value());
  EXPECT_FALSE(process_exe_path(-5).has_value());
}

}  // namespace
}  // namespace orvex::platform
