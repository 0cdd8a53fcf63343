// Helper programs start without a terminal, in their own session, with none of our descriptors.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/platform/process_spawn.hpp"
#include "base/platform/unique_fd.hpp"
#include "support/temp_dir.hpp"

namespace orvex::platform {
namespace {

namespace fs = std::filesystem;

class ProcessSpawnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.make_dir("bin");
    const char* path = std::getenv("PATH");
    saved_path = path ? path : "";
    ::setenv("PATH", ((tmp / "bin").string() + ":" + saved_path).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path.c_str(), 1); }

  void write_script(const std::string& name, const std::string& body) {
    auto file = tmp.write_file("bin/" + name, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
  }

  test::TempDir tmp;
  std::string saved_path;
};

TEST_F(ProcessSpawnTest, ExitCodesAndStartFailures) {
  struct Case {
    const char* body;
    std::string expected;  // exit code, or "error:" + text
  };
  const Case cases[] = {
      {"exit 0\n", "0"},
      {"exit 3\n", "3"},
      {"kill -9 $$\n", "137"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    write_script("helper", c.body);
    auto code = run_detached("helper", {});
    ASSERT_TRUE(code.has_value()) << code.error();
    EXPECT_EQ(std::to_string(*code), c.expected);
  }
  EXPECT_EQ(run_detached("orvex-no-such-program", {}).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(run_detached((tmp / "bin/missing").string(), {}).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(run_detached((tmp / "bin").string(), {}).error(), "Permission denied (os error 13)");
}

TEST_F(ProcessSpawnTest, ChildSeesNoTerminalNoDescriptorsAndItsOwnSession) {
  // A descriptor that would leak into a child started with fork + exec.
  UniqueFd leaked(::open("/dev/null", O_RDONLY));
  ASSERT_GE(leaked.get(), 3);
  const fs::path report = tmp / "report";
  write_script("probe",
               "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
               "printf '%s\\n' \"$2\" \"$in\" \"$out\" \"$err\" > \"$1\"\n"
               "[ -e /proc/$$/fd/$3 ] && echo leaked >> \"$1\"\n"
               "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ] && echo own-session >> \"$1\"\n");
  auto code = run_detached("probe", {report.string(), "with space", std::to_string(leaked.get())});
  ASSERT_EQ(code.value_or(-1), 0);
  EXPECT_EQ(tmp.read_file("report"), "with space\n/dev/null\n/dev/null\n/dev/null\nown-session\n");
}

}  // namespace
}  // namespace orvex::platform
