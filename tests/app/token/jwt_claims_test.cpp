// The claims of a custom login token: what reads, what is refused, and the values read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/token/jwt_claims.hpp"
#include "base/records/record_cases.hpp"

namespace {

using namespace orvex::records;

// Claim texts go through the reader, and either the values or the exact refusal is compared. An
// empty expected message means the text must read. Columns count to the last character consumed:
// in `{"sub":null` the null ends at 11.
TEST(JwtClaims, ReadAndRefused) {
  orvex::test::expect_read<JwtClaims>({
      {"claims without sub", R"({"exp":1,"type":"custom"})", "missing field `sub` at line 1 column 25"},
      {"claims with null sub", R"({"sub":null,"exp":1,"type":"custom"})",
       "invalid type: null, expected a string at line 1 column 11"},
      {"claims with empty sub read", R"({"sub":"","exp":-5,"type":"custom","email":null})", ""},
      {"claims exp with an exponent", R"({"sub":"s","exp":1.7e9,"type":"custom"})",
       "invalid type: floating point `1700000000.0`, expected i64 at line 1 column 22"},
      {"claims exp quoted", R"({"sub":"s","exp":"17","type":"custom"})",
       "invalid type: string \"17\", expected i64 at line 1 column 21"},
      {"claims exp twice", R"({"sub":"s","exp":1,"exp":2,"type":"custom"})",
       "duplicate field `exp` at line 1 column 24"},
  });
}

TEST(JwtClaims, Values) {
  // The lowest i64 must pass, which reading its digits as a positive i64 and negating them would
  // not allow, since 9223372036854775808 is one above the i64 maximum. An absent `email` reads as
  // no value.
  auto claims = visit_jwt_claims(R"({"sub":"Steve","exp":-9223372036854775808,"type":"x","role":"staff"})");
  ASSERT_TRUE(claims) << claims.error();
  EXPECT_EQ(claims->exp, INT64_MIN);
  EXPECT_EQ(claims->type, "x");
  EXPECT_FALSE(claims->email);
  EXPECT_EQ(claims->role, "staff");
}

}  // namespace
