// A damaged file moved beside itself under a stamped name: whatever it is, whole, never followed,
// never over an earlier one.
#include "base/platform/set_aside.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_dir.hpp"

namespace orvex::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

TEST(SetAside, EachKindMovesWholeUnderTheStamp) {
  // 2026-12-18 02:47:06.9 UTC
  const FakeClock clock(system_clock::time_point(milliseconds(1'797'562'026'900)));
  // plant puts one kind of object at record.json, and check looks at what arrived under the new
  // name. Each case gets its own folder, so the expected name is the same for all three.
  struct Case {
    const char* name;
    std::function<void(const test::TempDir&, const fs::path&)> plant;
    std::function<void(const test::TempDir&, const fs::path& aside)> check;
  };
  const Case cases[] = {
      {"a file",
       [](const test::TempDir&, const fs::path& at) { test::write_whole_file(at, "{\"trunc"); },
       [](const test::TempDir&, const fs::path& aside) { EXPECT_EQ(test::read_whole_file(aside), "{\"trunc"); }},
      {"a folder and what it holds",
       [](const test::TempDir& dir, const fs::path&) { dir.write_file("record.json/inside", "kept"); },
       [](const test::TempDir&, const fs::path& aside) { EXPECT_EQ(test::read_whole_file(aside / "inside"), "kept"); }},
      {"a link, itself",
       [](const test::TempDir& dir, const fs::path& at) {
         dir.write_file("target", "the target");
         fs::create_symlink(dir / "target", at);
       },
       [](const test::TempDir& dir, const fs::path& aside) {
         EXPECT_EQ(fs::read_symlink(aside), dir / "target");
         EXPECT_EQ(dir.read_file("target"), "the target");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path at = dir / "record.json";
    c.plant(dir, at);
    auto aside = set_aside(at, clock);
    ASSERT_TRUE(aside) << aside.error();
    // The stamp is UTC cut to whole seconds: 02:47:06.9 becomes 024706 and is not rounded up to
    // 07.
    EXPECT_EQ(*aside, dir / "record.json.unreadable-20261218-024706");
    // symlink_status looks at the name itself, so even a link with a missing target would count as
    // still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at)));
    c.check(dir, *aside);
  }
}

// The clock stands still, so each move asks for the same stamped name. The first gets it plain and
// later ones a counter that starts at 2, leaving earlier files as they were.
TEST(SetAside, NeverOverAnEarlierOne) {
  const FakeClock clock(system_clock::time_point(seconds(0)));
  test::TempDir dir;
  for (const char* content : {"first", "second", "third"}) {
    dir.write_file("store.json", content);
    ASSERT_TRUE(set_aside(dir / "store.json", clock));
  }
  EXPECT_EQ(dir.read_file("store.json.unreadable-19700101-000000"), "first");
  EXPECT_EQ(dir.read_file("store.json.unreadable-19700101-000000-2"), "second");
  EXPECT_EQ(dir.read_file("store.json.unreadable-19700101-000000-3"), "third");

  // The third round moved the last store.json away, so there is nothing left to move, and the call
  // reports that instead of making up a name.
  auto absent = set_aside(dir / "store.json", clock);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orvex::platform
