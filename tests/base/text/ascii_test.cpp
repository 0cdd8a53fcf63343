// The locale-free ASCII rules: only A-Z fold, and percent-decoding keeps what is no escape.
#include "base/text/ascii.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace orvex::text {
namespace {

TEST(Ascii, CaseFoldsOnlyAToZ) {
  EXPECT_EQ(ascii_lower("HTTPS://Cdn.Test/\xc3\x89t\xc3\xa9"), "https://cdn.test/\xc3\x89t\xc3\xa9");
  EXPECT_TRUE(equals_ascii_ignore_case("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(equals_ascii_ignore_case("\xc3\x89", "\xc3\xa9"));  // É and é are other bytes
  EXPECT_FALSE(equals_ascii_ignore_case("[", "{"));                 // 0x5B is no letter
  EXPECT_FALSE(equals_ascii_ignore_case("ab", "abc"));
}

TEST(Ascii, PercentDecoding) {
  const std::pair<const char*, std::string> cases[] = {
      {"%63dn.test", "cdn.test"},
      {"%2e%2E", ".."},
      {"a%00b", std::string("a\0b", 3)},
      {"%", "%"},
      {"%4", "%4"},
      {"ab%4", "ab%4"},
      {"%zz%41", "%zzA"},
      {"%%41", "%A"},
      {"+", "+"},
      {"", ""},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(percent_decode(text), decoded) << text;
}

}  // namespace
}  // namespace orvex::text
