// What a launcher says about itself, how it is found in a runtime, and which names are Java's.
#include "game/java/java_probe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "game/java/find_java_executable.hpp"
#include "java_fixture.hpp"
#include "support/bounded_wait.hpp"
#include "support/log_capture.hpp"
#include "support/process_probe.hpp"
#include "support/temp_dir.hpp"

namespace orvex::java {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(JavaProbe, VersionTextAndMajorOfFakeLaunchers) {
  orvex::test::TempDir tmp;
  struct Case {
    const char* body;
    std::optional<std::string> version;   // probe_java_version
    std::optional<std::uint32_t> major;
    std::string runtime_version;          // probe_java_runtime
  };
  // The version is the quoted text, or the trimmed first line when there are no quotes. An
  // unclosed quote runs to the end of the output, so "17.0.9" keeps its newline and still gives
  // 17. "1.8.0_392" gives 8 by the old numbering. A silent launcher has no version, which
  // probe_java_runtime reports as "unknown".
  const Case cases[] = {
      {"echo 'openjdk version \"21.0.5\" 2024-10-15' >&2", "21.0.5", 21, "21.0.5"},
      {"echo 'java version \"1.8.0_392\"' >&2", "1.8.0_392", 8, "1.8.0_392"},
      {"echo '  java 21  ' >&2; echo second >&2", "java 21", std::nullopt, "java 21"},
      {"echo 'openjdk version \"21-ea\"' >&2", "21-ea", std::nullopt, "21-ea"},
      {"echo 'openjdk version \"17.0.9' >&2", "17.0.9\n", 17, "17.0.9\n"},
      {"echo 'openjdk version \"21.0.1\"'", "21.0.1", 21, "21.0.1"},  // stdout when stderr is empty
      {"printf 'java\\r\\n'", "java", std::nullopt, "java"},
      {"exit 1", std::nullopt, std::nullopt, "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Each case overwrites the same launcher, so only the script body changes between them.
    auto java = test::write_executable(tmp / "jdk/bin/java", std::string("#!/bin/sh\n") + c.body + "\n");
    EXPECT_EQ(probe_java_version(java), c.version);
    EXPECT_EQ(probe_java_major(java), c.major);
    auto runtime = probe_java_runtime(java);
    // Starting is enough for a runtime, even for the script that prints nothing and exits with 1.
    ASSERT_TRUE(runtime.has_value());
    EXPECT_EQ(runtime->version, c.runtime_version);
    EXPECT_EQ(runtime->major, c.major);
  }
  // The script would answer if it could run, so the missing execute bit alone decides this case.
  auto plain = tmp.write_file("plain/java", "#!/bin/sh\necho '\"21\"' >&2\n");
  fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
  // No execute bit, no file, and a directory: unlike the silent launcher above, these give no
  // runtime at all.
  for (const fs::path& unstartable : {plain, tmp / "missing/java", tmp.path()}) {
    EXPECT_EQ(probe_java_version(unstartable), std::nullopt) << unstartable;
    EXPECT_EQ(probe_java_runtime(unstartable).has_value(), false) << unstartable;
  }
}

TEST(JavaProbe, MajorRule) {
  // The major is the number before the first dot or underscore, with one leading plus allowed. A
  // leading 1 gives 8 whatever follows, so "1.7" is 8 too. The piece must be wholly numeric, which
  // rules out "21-ea" and " 21", and must fit 32 bits: 4294967295 is the last value accepted.
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {"21.0.5", 21}, {"1.8.0_392", 8}, {"1.7", 8}, {"17", 17}, {"+21.0.1", 21}, {"21_1", 21},
      {"4294967295", 4294967295u}, {"4294967296", std::nullopt}, {"++21", std::nullopt}, {"+", std::nullopt},
      {"21-ea", std::nullopt}, {"unknown", std::nullopt}, {"", std::nullopt}, {".21", std::nullopt},
      {" 21", std::nullopt}, {"0", 0u},
  };
  for (const auto& [version, major] : cases) EXPECT_EQ(java_major_of(version), major) << version;
}

TEST(JavaProbe, ALauncherThatNeverAnswersIsKilledAtTheLimit) {
  orvex::test::TempDir tmp;
  const fs::path pids = tmp / "pids";
  // The script records its own process id and that of a background sleep, then blocks without
  // printing, so the probe has both a child and a grandchild to end.
  auto java = test::write_executable(tmp / "bin/java", "#!/bin/sh\nsleep 1000 &\necho $$ $! > " + pids.string() +
                                                          "\nsleep 1000\n");
  orvex::test::LogCapture capture;
  EXPECT_EQ(probe_java_runtime(java, 2s).has_value(), false);
  EXPECT_THAT(capture.lines(),
              ::testing::Contains("WARN orvex_ulmar_launcher_lib::java_runtime: java -version sans réponse après 2 s, "
                                  "processus arrêté : " + java.string()));
  std::ifstream in(pids);
  pid_t child = 0, grandchild = 0;
  // Both ids must have been written before the limit struck, or the checks below would have
  // nothing to look at.
  ASSERT_TRUE(in >> child >> grandchild);
  // A killed process keeps its /proc entry until its parent collects it, so a missing entry right
  // after the call shows that the child was also waited for.
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(child)));
  // The grandchild is not the probe's own child and cannot be waited for in the same way, so its
  // end is polled.
  EXPECT_TRUE(orvex::test::reached_within([&] { return orvex::test::process_ended(grandchild); }, 30s, 5ms));
}

TEST(JavaProbe, DebiansJdk17) {
  const fs::path java = "/usr/lib/jvm/java-17-openjdk-amd64/bin/java";
  // A real JVM is optional on the test machine; without it the test is skipped, not failed.
  if (!fs::exists(java)) GTEST_SKIP() << "openjdk-17-jdk-headless is not installed (scripts/setup.sh)";
  auto runtime = probe_java_runtime(java);
  ASSERT_TRUE(runtime.has_value());
  EXPECT_EQ(runtime->major, 17u);
  // Only the start is fixed, because the installed package's update number varies.
  EXPECT_THAT(runtime->version, ::testing::StartsWith("17."));
}

TEST(JavaProbe, JavaExecutableNames) {
  // Only the last path component counts, in any letter case. A slash after "java" is ignored,
  // while "/opt/jdk/bin/" ends in "bin" and fails. "javaw" needs its .exe, and a name with a byte
  // that is not valid UTF-8 is refused.
  const std::pair<const char*, bool> cases[] = {
      {"java", true}, {"/opt/jdk/bin/java", true}, {"JAVA", true}, {"bin/Java.EXE", true}, {"javaw.exe", true},
      {"/x/bin/java/", true}, {"javaw", false}, {"java.sh", false}, {"/opt/jdk/bin/", false}, {"", false},
      {"/", false}, {"bin/..", false}, {"jav\xff", false}, {"javac", false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(is_java_executable_name(path), expected) << path;
}

TEST(FindJavaExecutable, LayoutsAndOneLevelDown) {
  orvex::test::TempDir tmp;
  struct Case {
    std::string file;  // the only launcher in the tree
    bool found;
  };
  // Two layouts are accepted, bin/java and Contents/Home/bin/java, at the root or in a direct
  // child folder. Two folders down is too deep.
  const Case cases[] = {
      {"bin/java", true},
      {"Contents/Home/bin/java", true},
      {"jdk-21.0.5+11/bin/java", true},
      {"jdk-21.0.5+11/Contents/Home/bin/java", true},
      {"a/jdk-21.0.5+11/bin/java", false},
      {"bin/java.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path root = tmp / "root";
    // Removes the launcher of the case before, which could otherwise be found instead.
    fs::remove_all(root);
    // The launcher is an empty file, so the search must go by its place in the tree and not by an
    // answer from it.
    test::write_executable(root / c.file, "");
    auto found = find_java_executable(root);
    EXPECT_EQ(found, c.found ? std::optional<fs::path>(root / c.file) : std::nullopt);
  }
  EXPECT_EQ(find_java_executable(tmp / "missing"), std::nullopt);
  // The root's own layout comes before a child's.
  const fs::path root = tmp / "both";
  // The child's launcher is created first, so being older cannot be what makes the root's win.
  test::write_executable(root / "jdk/bin/java", "");
  test::write_executable(root / "bin/java", "");
  EXPECT_EQ(find_java_executable(root), root / "bin/java");
}

}  // namespace
}  // namespace orvex::java
