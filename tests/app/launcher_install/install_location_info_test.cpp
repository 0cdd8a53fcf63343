// The `get_install_location` answer: the exact compact text the page receives.
#include <gtest/gtest.h>

#include "app/launcher_install/install_location_info.hpp"
#include "base/records/record_cases.hpp"

namespace {

using orvex::records::InstallLocationInfo;

TEST(InstallLocationInfo, ExactCompactText) {
  EXPECT_EQ(orvex::test::appended_compact(InstallLocationInfo{"portable", "/d", "/d/l", false, "2.0.10", ""}),
            R"(<{"installType":"portable","installDir":"/d","binaryPath":"/d/l","isStandardLocation":false,)"
            R"("version":"2.0.10","installDate":""})");
}

}  // namespace
