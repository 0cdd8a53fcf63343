// The self-update answers: the exact compact text the page receives.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/update/update_records.hpp"
#include "base/records/record_cases.hpp"

namespace {

using namespace orvex::records;
using orvex::test::appended_compact;

// Builds update check and install results in memory and compares each with an exact text, so key
// order and spacing count as much as the values. A field without a value is treated differently in
// the two records: the check drops version, notes and url when they are nullopt, while the install
// keeps version and writes null. The `<` in front of each expected text is part of the comparison.
TEST(UpdateResults, ExactCompactText) {
  orvex::test::expect_written({
      {"update check, nothing known",
       appended_compact(UpdateCheckResult{false, std::nullopt, std::nullopt, std::nullopt, 0, false}),
       R"(<{"available":false,"size":0,"critical":false})"},
      {"update check, everything known",
       appended_compact(UpdateCheckResult{true, "2.1.0", "Fixes", "https://x.test/a.exe", 7, true}),
       R"(<{"available":true,"version":"2.1.0","notes":"Fixes","url":"https://x.test/a.exe","size":7,)"
       R"("critical":true})"},
      {"update check, notes only missing",
       appended_compact(UpdateCheckResult{true, "2.1.0", std::nullopt, "u", 1, false}),
       R"(<{"available":true,"version":"2.1.0","url":"u","size":1,"critical":false})"},
      {"update install without version keeps the key",
       appended_compact(UpdateInstallResult{false, "Aucune mise à jour", std::nullopt}),
       R"(<{"success":false,"message":"Aucune mise à jour","version":null})"},
  });
}

}  // namespace
