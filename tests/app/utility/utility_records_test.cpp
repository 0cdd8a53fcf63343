// The utility commands' request as the page sends it, and the exact answer texts.
#include <gtest/gtest.h>

#include "app/utility/utility_records.hpp"
#include "base/records/read_only_record.hpp"
#include "base/records/record_cases.hpp"
#include "base/records/request_args.hpp"

namespace {

using namespace orvex::records;
using orvex::test::appended_compact;

// Checks how a PathRequest is read from a command's arguments and how two answer records are
// written as JSON. The refused cases run through one reader and pin a text built from the
// command's name and the missing key.
TEST(PathRequest, ReadOrRefusedWithTheComposedText) {
  const auto read = orvex::test::request_reader<PathRequest>();
  orvex::test::expect_refused({
      {"key compared with its case", read, "open_directory", R"({"Request":{"path":"/"}})",
       "command open_directory missing required key request"},
      {"arguments that are no object", read, "check_disk_space", R"(["/"])",
       "command check_disk_space missing required key request"},
  });
  // An empty path still reads: the request is checked for its shape, and the value passes through
  // unchanged.
  auto path = read_arg<PathRequest>("check_disk_space", kRequestArgKey,
                                    orvex::test::args_of(R"({"request":{"path":""}})"));
  ASSERT_TRUE(path);
  EXPECT_EQ(path->path, "");
}

static_assert(Writable<PathRequest>);

TEST(UtilityResults, ExactCompactText) {
  // The whole text is compared, so the order of the keys is pinned along with their names, and the
  // JSON has to follow the leading "<".
  EXPECT_EQ(appended_compact(AppPaths{"/a", "/c", "/m", "/p", "/l", "/j"}),
            R"(<{"appDataDir":"/a","cacheDir":"/c","modpacksDir":"/m","profilesDir":"/p","logsDir":"/l",)"
            R"("javaDir":"/j"})");
  EXPECT_EQ(appended_compact(PlatformInfo{"linux", "x86_64", "linux-x64", "6.1", "Debian", false}),
            R"(<{"os":"linux","arch":"x86_64","platform":"linux-x64","version":"6.1","name":"Debian",)"
            R"("supported":false})");
}

}  // namespace
