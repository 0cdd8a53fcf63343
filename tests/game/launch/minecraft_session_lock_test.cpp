// `minecraft-session.json`: what reads, what is refused, and the exact bytes written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/records/record.hpp"
#include "base/records/record_cases.hpp"
#include "game/launch/minecraft_session_lock.hpp"

namespace {

using namespace orvex::records;

// Columns count from 1 and point at the last character of the bad value. In the first row the 5 is
// character 37. In the second the 22-character date, quotes included, starts at 37 and ends at 58.
// The ten-digit pid fills columns 8 to 17. 30 February is well formed but does not exist, hence
// "out of range".
TEST(MinecraftSessionLock, ReadAndRefused) {
  orvex::test::expect_read<MinecraftSessionLock>({
      {"startedAt a number", R"({"pid":1,"logPath":"/l","startedAt":5})",
       "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 37"},
      {"startedAt no date", R"({"pid":1,"logPath":"/l","startedAt":"2025-02-30T00:00:00Z"})",
       "input is out of range at line 1 column 58"},
      {"session pid beyond u32", R"({"pid":4294967296,"logPath":"/l","startedAt":"2025-03-01T08:00:00Z"})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 17"},
      {"session with trailing text", "{\"pid\":1,\"logPath\":\"/l\",\"startedAt\":\"2025-03-01T08:00:00Z\"}\n{}",
       "trailing characters at line 2 column 1"},
  });
}

TEST(MinecraftSessionLock, StartedAtInUtc) {
  auto lock = read_from_text<MinecraftSessionLock>(
      R"({"pid":4242,"logPath":"C:\\g\\latest.log","startedAt":"2025-03-01T10:00:00+02:00","extra":[1]})");
  ASSERT_TRUE(lock) << lock.error();
  // 10:00 at +02:00 is 08:00 UTC. The offset is not kept, so the text written back ends in Z, and
  // the unknown "extra" key is gone.
  EXPECT_EQ(lock->startedAt, (UtcTime{1740816000, 0}));
  EXPECT_EQ(to_pretty(*lock),
            "{\n"
            "  \"pid\": 4242,\n"
            "  \"logPath\": \"C:\\\\g\\\\latest.log\",\n"
            "  \"startedAt\": \"2025-03-01T08:00:00Z\"\n"
            "}");
  // A fraction is written with nine digits, trailing zeros included, while a whole second above
  // has none.
  const MinecraftSessionLock fine{7, "/l", {1740816000, 123'456'700}};
  EXPECT_EQ(to_pretty(fine),
            "{\n  \"pid\": 7,\n  \"logPath\": \"/l\",\n  \"startedAt\": \"2025-03-01T08:00:00.123456700Z\"\n}");
  auto back = read_from_text<MinecraftSessionLock>(to_pretty(fine));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->startedAt, fine.startedAt);
}

}  // namespace
