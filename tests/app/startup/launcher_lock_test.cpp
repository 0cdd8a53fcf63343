// The lock file's record: what reads, what is refused, and the exact bytes written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/launcher_lock.hpp"

namespace {

using orvex::records::LauncherLock;
using orvex::records::parse_launcher_lock;
using orvex::records::serialize_launcher_lock;

struct ReadCase {
  const char* name;
  std::string text;
  std::string error;  // empty: reads
};

// An empty expected error stands for a successful read, so both outcomes share one comparison: a
// text that should be refused but reads fails its case just as a wrong message does.
TEST(LauncherLockTest, ReadsOrRefusesWithTheReadersMessage) {
  // The columns count from 1. In the case above u32 the ten digits of 4294967296 fill columns 8 to
  // 17 and the error names 17, their last digit; a missing field is reported at the closing brace,
  // column 12 for the text without pid.
  const std::vector<ReadCase> cases = {
      {"all three", R"({"pid":12,"exe":"/opt/orvex/orvex-ulmar-launcher","created_at":1700000000})", ""},
      {"no created_at", R"({"pid":12,"exe":"/x"})", ""},
      {"created_at null", R"({"pid":12,"exe":"/x","created_at":null})",
       "invalid type: null, expected u64 at line 1 column 38"},
      {"pid above u32", R"({"pid":4294967296,"exe":"/x"})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 17"},
      {"pid negative", R"({"pid":-1,"exe":"/x"})", "invalid value: integer `-1`, expected u32 at line 1 column 9"},
      {"no pid", R"({"exe":"/x"})", "missing field `pid` at line 1 column 12"},
      {"no exe", R"({"pid":1})", "missing field `exe` at line 1 column 9"},
      {"not an object", R"([1])", "invalid type: sequence, expected struct LauncherLock at line 1 column 0"},
      {"trailing data", "{\"pid\":1,\"exe\":\"\"}\nx", "trailing characters at line 2 column 1"},
      {"camelCase key is unknown", R"({"pid":1,"exe":"","createdAt":null})", ""},
  };
  for (const ReadCase& c : cases) {
    auto read = parse_launcher_lock(c.text);
    EXPECT_EQ(read ? std::string() : read.error(), c.error) << c.name;
  }
}

// The text ends with a line feed, as a written lock does, so this also shows that trailing white
// space is no trailing data.
TEST(LauncherLockTest, MissingCreatedAtReadsAsZero) {
  auto read = parse_launcher_lock("{\"pid\":77,\"exe\":\"/opt/l\"}\n");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->pid, 77u);
  EXPECT_EQ(read->exe, "/opt/l");
  EXPECT_EQ(read->created_at, 0u);
}

TEST(LauncherLockTest, WritesCompactSnakeCaseThenOneLineFeed) {
  // The path holds both characters that JSON must escape here, backslash and double quote; each
  // gains one backslash in the expected bytes.
  const LauncherLock lock{.pid = 4321, .exe = R"(C:\Orvex "Ulmar"\Launcher.exe)", .created_at = 1700000000};
  const std::string written = serialize_launcher_lock(lock);
  EXPECT_EQ(written, R"({"pid":4321,"exe":"C:\\Orvex \"Ulmar\"\\Launcher.exe","created_at":1700000000})" "\n");

  // Reading the written text back shows that the escapes undo themselves and no field is lost.
  auto back = parse_launcher_lock(written);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->pid, lock.pid);
  EXPECT_EQ(back->exe, lock.exe);
  EXPECT_EQ(back->created_at, lock.created_at);
}

}  // namespace
