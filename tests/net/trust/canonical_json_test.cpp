#include "net/trust/canonical_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json/parse.hpp"

namespace orvex::trust {
namespace {

std::string canonical_of(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  if (!value) return {};
  canonicalize_json_value(*value);
  auto out = write_canonical_json(*value);
  EXPECT_TRUE(out.has_value());
  return out.value_or("");
}

TEST(CanonicalJson, WritesTheOneByteForm) {
  struct Case {
    std::string_view text, canonical;
  };
  const std::vector<Case> cases = {
      // Keys in byte order: capitals first, a prefix before the longer key, UTF-8 after ASCII.
      {R"({"b":1,"a":2,"B":3,"\u00e9":4,"ab":5,"":6})", R"({"":6,"B":3,"a":2,"ab":5,"b":1,"é":4})"},
      {R"( { "z" : { "y" : [ 3 , { "b" : null , "a" : true } ] } , "x" : false } )",
       R"({"x":false,"z":{"y":[3,{"a":true,"b":null}]}})"},
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {"{}", "{}"},
      {"[]", "[]"},
      {"[{},[]]", "[{},[]]"},
      // Integers as written; everything else as the shortest double.
      {"[1,1.0,1e2,-0,0,-0.0,0.5,1e-5,0.00000015,1e15,1e16,123.456,-1.5E-7]",
       "[1,1.0,100.0,-0.0,0,-0.0,0.5,0.00001,1.5e-7,1000000000000000.0,1e+16,123.456,-1.5e-7]"},
      {"[18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]",
       "[18446744073709551615,1.8446744073709552e+19,-9223372036854775808,-9.223372036854776e+18]"},
      // Only the short escapes and \u00xx; "/", DEL and non-ASCII as bytes.
      {R"(["\"\\\/\b\f\n\r\t\u0001\u001f\u007f\u00e9\u2028\ud83d\ude00é"])",
       "[\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\xe2\x80\xa8\xf0\x9f\x98\x80\xc3\xa9\"]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(canonical_of(c.text), c.canonical);
  }
}

TEST(CanonicalJson, ManifestBytesDropOnlyTheTopLevelSignatureMembers) {
  const auto value = json::parse(
      R"({"signature":"x","signatures":[{"keyId":"k"}],"requireSignature":false,)"
      R"("n":{"signature":"kept","signatures":[1]},"list":[{"signature":2}]})");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(manifest_signed_bytes(*value),
            R"({"list":[{"signature":2}],"n":{"signature":"kept","signatures":[1]},"requireSignature":false})");
  const auto array = json::parse(R"([{"signature":"x"}])");
  ASSERT_TRUE(array.has_value());
  EXPECT_EQ(manifest_signed_bytes(*array), R"([{"signature":"x"}])");
}

TEST(CanonicalJson, RefusesNumbersWithoutJsonForm) {
  for (const double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    const json::Value v(json::Object{{"a", json::Array{json::Value(1), json::Value(d)}}});
    const auto out = write_canonical_json(v);
    ASSERT_FALSE(out.has_value());
    EXPECT_FALSE(out.error().empty());
  }
}

}  // namespace
}  // namespace orvex::trust
