// The dotted-version rule the update, the launch gate and the modpack floor share: where the
// suffixes are cut, which texts do not parse, and how lists of different lengths order.
#include "base/text/dotted_version.hpp"

#include <gtest/gtest.h>

#include <compare>
#include <optional>
#include <string_view>
#include <vector>

namespace orvex::text {
namespace {

using VersionParts = std::vector<std::uint64_t>;

TEST(DottedVersion, ReadsTheDecimalPartsBeforeTheFirstPlusOrMinus) {
  struct Case {
    std::string_view text;
    std::optional<VersionParts> parts;
  };
  const std::vector<Case> cases = {
      {"2.0.10", VersionParts{2, 0, 10}},
      {"2", VersionParts{2}},
      {"007.0", VersionParts{7, 0}},
      {"2.1.0-rc1", VersionParts{2, 1, 0}},
      {"2.1.0-beta+7", VersionParts{2, 1, 0}},
      {"2.1+build", VersionParts{2, 1}},
      {"1.2.3+build-7", VersionParts{1, 2, 3}},  // the "-" after the "+" is cut with it
      {"1.2.3-beta.4", VersionParts{1, 2, 3}},    // so is a "." after the "-"
      {"1.2-x.y..z", VersionParts{1, 2}},
      {"1.2.3.4.5.6.7.8.9.10.11", VersionParts{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {"18446744073709551615", VersionParts{18446744073709551615ULL}},
      {"18446744073709551616", std::nullopt},  // one above 2^64 - 1
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-rc1", std::nullopt},  // nothing before the cut
      {"+2", std::nullopt},
      {"2.-rc1", std::nullopt},  // an empty last part before the cut
      {"v2", std::nullopt},
      {"2..1", std::nullopt},
      {"2.1.", std::nullopt},
      {".2", std::nullopt},
      {" 2.1", std::nullopt},  // trimming is the reader's
      {"2.1 ", std::nullopt},
      {"2.x", std::nullopt},
      {"2_1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_dotted_version(c.text), c.parts) << "'" << c.text << "'";
}

TEST(DottedVersion, OrdersPartByPartWithMissingPartsAsZero) {
  struct Case {
    VersionParts a;
    VersionParts b;
    std::strong_ordering order;
  };
  const std::vector<Case> cases = {
      {{2, 0, 10}, {2, 0, 9}, std::strong_ordering::greater},  // numbers, not texts
      {{1, 10}, {1, 9}, std::strong_ordering::greater},
      {{1, 3, 9}, {1, 4, 0}, std::strong_ordering::less},
      {{10, 0}, {9, 9, 9}, std::strong_ordering::greater},  // the first difference decides
      {{2, 0}, {2, 0, 0}, std::strong_ordering::equal},
      {{1, 2}, {1, 2, 0, 0}, std::strong_ordering::equal},
      {{1, 0, 0, 1}, {1, 0}, std::strong_ordering::greater},
      {{1, 0}, {1, 0, 0, 1}, std::strong_ordering::less},
      {{}, {0, 0}, std::strong_ordering::equal},
      {{18446744073709551615ULL}, {18446744073709551614ULL}, std::strong_ordering::greater},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_dotted_versions(c.a, c.b), c.order) << testing::PrintToString(c.a) << " vs "
                                                            << testing::PrintToString(c.b);
    EXPECT_EQ(compare_dotted_versions(c.b, c.a), 0 <=> c.order)
        << "the reverse of " << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
  }
}

}  // namespace
}  // namespace orvex::text
