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

// The one-pass reader against the value tree: the same signed bytes, the same members found, and
// the same refusal at the same place.
TEST(CanonicalJson, OnePassReadAgreesWithTheValueTree) {
  const std::vector<std::string_view> texts = {
      R"({"b":1,"a":2,"B":3,"\u00e9":4,"ab":5,"":6})",
      R"( { "z" : { "y" : [ 3 , { "b" : null , "a" : true } ] } , "x" : false } )",
      R"({"a":1,"a":2})",
      R"({"b":1,"a":2,"b":3,"a":{"c":1,"c":[2]}})",
      R"({"signature":"x","signatures":[{"keyId":"k"}],"requireSignature":false,)"
      R"("n":{"signature":"kept","signatures":[1]},"list":[{"signature":2}]})",
      R"({"signature":"first","signature":["not","a","string"],"requireSignature":true})",
      R"({"signature":["inner"],"signature":" wrapped\n sig ","requireSignature":true,"requireSignature":"true"})",
      R"({"requireSignature":false,"requireSignature":true})",
      R"({"signature":null})",
      R"([{"signature":"x"},{"b":2,"a":1}])",
      "{}", "[]", "[{},[]]", "\"text\"", "12", "-0", "true", "null",
      "[1,1.0,1e2,-0,0,-0.0,0.5,1e-5,0.00000015,1e15,1e16,123.456,-1.5E-7]",
      "[18446744073709551615,18446744073709551616,-9223372036854775808,-9223372036854775809]",
      R"(["\"\\\/\b\f\n\r\t\u0001\u001f\u007f\u00e9\u2028\ud83d\ude00é"])",
      // More members than are put in order in place.
      R"({"k40":0,"k39":1,"k38":2,"k37":3,"k36":4,"k35":5,"k34":6,"k33":7,"k32":8,"k31":9,"k30":10,"k29":11,)"
      R"("k28":12,"k27":13,"k26":14,"k25":15,"k24":16,"k23":17,"k22":18,"k21":19,"k20":20,"k19":21,"k18":22,)"
      R"("k17":23,"k16":24,"k15":25,"k14":26,"k13":27,"k12":28,"k11":29,"k10":30,"k09":31,"k08":32,"k07":33,)"
      R"("k06":34,"k05":35,"k04":36,"k03":37,"k02":38,"k01":39,"k40":"last"})",
      // Refused, each at its own place.
      "", "{", R"({"a":1,})", R"({"a" 1})", "[1,]", R"({"a":tru})", "[1e400]", R"({"a":"\x"})", "{} x",
      R"({"signature":"x","files":[{"path":"a"},])",
  };
  for (const std::string_view text : texts) {
    SCOPED_TRACE(text);
    const auto tree = json::parse(text);
    const auto one_pass = read_manifest_text(text);
    ASSERT_EQ(one_pass.has_value(), tree.has_value());
    if (!tree) {
      EXPECT_EQ(one_pass.error().to_string(), tree.error().to_string());
      continue;
    }
    const auto expected = tree->is_object() ? manifest_signed_bytes(*tree) : write_canonical_json(*tree);
    EXPECT_EQ(one_pass->signed_bytes, expected);
    const json::Value* signature = tree->is_object() ? tree->find("signature") : nullptr;
    if (signature != nullptr && signature->is_string()) {
      EXPECT_EQ(one_pass->signature, *signature->if_string());
    } else {
      EXPECT_EQ(one_pass->signature, std::nullopt);
    }
    const json::Value* demand = tree->is_object() ? tree->find("requireSignature") : nullptr;
    EXPECT_EQ(one_pass->require_signature, demand != nullptr && demand->if_bool() != nullptr && *demand->if_bool());
  }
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
