// The decimal reader: digits only, where it stops, and the one overflow rule at every maximum,
// 2^64 - 1 and 2^64 included.
#include "base/text/decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace orvex::text {
namespace {

// 2^64 - 1, or 18446744073709551615. As the maximum it leaves the type's own range as the only
// limit, so those rows test overflow where plain arithmetic would wrap.
constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();

// One read and the state it leaves behind. The fault is compared only when there is no value, so
// the {} in the successful rows is never looked at.
struct ReadCase {
  std::string_view text;
  std::uint64_t max;
  std::optional<std::uint64_t> value;  // none: the fault below
  DecimalFault fault;
  // Has to be a tail of `text`, because the last check works out the expected address from the two
  // sizes.
  std::string_view rest;  // what `text` views afterwards
};

// A digit is consumed only if the number with it still fits. For "65536" with 65535 as maximum,
// 6553 is taken, the next 6 would make 65536, and so "6" stays in view. Leading zeros do not count
// towards a length limit: the long row of zeros still reads as 2^64 - 1.
TEST(Decimal, ReadsTheDigitsAtTheFrontAndStopsAtTheFirstOtherByte) {
  const std::vector<ReadCase> cases = {
      {"0", kU64Max, 0, {}, ""},
      {"007", kU64Max, 7, {}, ""},
      {"12ab", kU64Max, 12, {}, "ab"},
      {"65535/x", 65535, 65535, {}, "/x"},
      {"8 kB", kU64Max, 8, {}, " kB"},
      {"1.5", kU64Max, 1, {}, ".5"},
      {"18446744073709551615", kU64Max, kU64Max, {}, ""},
      {"0000000000000000000000018446744073709551615", kU64Max, kU64Max, {}, ""},
      {"00", 0, 0, {}, ""},
      // No digit: the text is left as it is.
      {"", kU64Max, std::nullopt, DecimalFault::no_digits, ""},
      {"+1", kU64Max, std::nullopt, DecimalFault::no_digits, "+1"},
      {"-1", kU64Max, std::nullopt, DecimalFault::no_digits, "-1"},
      {" 1", kU64Max, std::nullopt, DecimalFault::no_digits, " 1"},
      {"\xd9\xa1", kU64Max, std::nullopt, DecimalFault::no_digits, "\xd9\xa1"},  // an Arabic-Indic one
      // Past the maximum: the text is left at the digit that went past it.
      {"18446744073709551616", kU64Max, std::nullopt, DecimalFault::overflow, "6"},
      {"18446744073709551620", kU64Max, std::nullopt, DecimalFault::overflow, "0"},
      {"99999999999999999999x", kU64Max, std::nullopt, DecimalFault::overflow, "9x"},
      {"65536", 65535, std::nullopt, DecimalFault::overflow, "6"},
      {"99999", 65535, std::nullopt, DecimalFault::overflow, "9"},
      {"2147483648", 2147483647, std::nullopt, DecimalFault::overflow, "8"},
      {"256", 255, std::nullopt, DecimalFault::overflow, "6"},
      {"1", 0, std::nullopt, DecimalFault::overflow, "1"},
      {"0010", 9, std::nullopt, DecimalFault::overflow, "0"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.text);
    // read_decimal moves the view it is given, so it works on a copy and the row keeps the
    // original for the address check.
    std::string_view text = c.text;
    const auto value = read_decimal(text, c.max);
    if (c.value) {
      ASSERT_TRUE(value.has_value());
      EXPECT_EQ(*value, *c.value);
    } else {
      ASSERT_FALSE(value.has_value());
      EXPECT_EQ(value.error(), c.fault);
    }
    EXPECT_EQ(text, c.rest);
    // Equal characters alone could come from another buffer. For "12ab" the sizes are 4 and 2, so
    // the view has to start at byte 2 of the original.
    EXPECT_EQ(text.data(), c.text.data() + (c.text.size() - c.rest.size())) << "a view of the same text";
  }
}

// parse_decimal has no rest to report, so leftover text, a missing digit and overflow all end as
// an empty optional. "42 " starts with a readable 42 and still gives none.
TEST(Decimal, WholeTextOnly) {
  const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {
      {"42", 42},
      {"0042", 42},
      {"18446744073709551615", kU64Max},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+42", std::nullopt},
      {"-0", std::nullopt},
      {" 42", std::nullopt},
      {"42 ", std::nullopt},
      {"4 2", std::nullopt},
      {"1.0", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_decimal(text), value) << text;
  // The maximum is inclusive: the value equal to it parses, the next one does not.
  EXPECT_EQ(parse_decimal("4294967295", 4294967295u), 4294967295u);
  EXPECT_EQ(parse_decimal("4294967296", 4294967295u), std::nullopt);
}

// Usable where a constant is wanted.
static_assert(parse_decimal("1024") == 1024u);
// Evaluated while compiling, so a parser that is no longer constexpr stops the build instead of
// failing a test.
static_assert(!parse_decimal("1024", 1023));

}  // namespace
}  // namespace orvex::text
