// The Java vendors' metadata replies: what reads, what is refused, and the values read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/json/parse.hpp"
#include "base/records/record_cases.hpp"
#include "game/java/java_vendor.hpp"

namespace {

namespace json = orvex::json;
using namespace orvex::records;

// Every refusal names the column of the last character read when the problem showed. In the first
// refused text `-1` fills columns 52 and 53, so 53 is reported; 4294967296, one above the largest
// u32, ends at column 58. A missing field shows only at the closing brace of its object, here
// column 53 again. An object where the array belongs is refused at column 0, before anything is
// consumed. An empty expected text means the reply has to read.
TEST(JavaVendorReplies, ReadAndRefused) {
  orvex::test::expect_read<std::vector<AzulPackage>>({
      {"azul empty array", " [] \n", ""},
      {"azul java_version -1", R"([{"download_url":"u","name":"n","java_version":[21,-1]}])",
       "invalid value: integer `-1`, expected u32 at line 1 column 53"},
      {"azul java_version beyond u32", R"([{"download_url":"u","name":"n","java_version":[4294967296]}])",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 58"},
      {"azul java_version 21.0", R"([{"download_url":"u","name":"n","java_version":[21.0]}])",
       "invalid type: floating point `21.0`, expected u32 at line 1 column 52"},
      {"azul second item without name", R"([{"download_url":"u","name":"n"},{"download_url":"u"}])",
       "missing field `name` at line 1 column 53"},
      {"azul download_url null", R"([{"download_url":null,"name":"n"}])",
       "invalid type: null, expected a string at line 1 column 21"},
      {"azul object instead of array", R"({"download_url":"u","name":"n"})",
       "invalid type: map, expected a sequence at line 1 column 0"},
      {"azul item that is no object", R"(["x"])",
       "invalid type: string \"x\", expected struct AzulPackage at line 1 column 4"},
  });
  // The package object itself is required, and neither leaving it out nor setting it to null will
  // do. Unknown keys are skipped at each level, nested values included, so a vendor adding fields
  // does not break the reading.
  orvex::test::expect_read<std::vector<AdoptiumAsset>>({
      {"adoptium binary without package",
       R"([{"binary":{"architecture":"x64","os":"windows","image_type":"jdk"}}])",
       "missing field `package` at line 1 column 67"},
      {"adoptium package null",
       R"([{"binary":{"architecture":"x64","os":"windows","image_type":"jdk","package":null}}])",
       "invalid type: null, expected struct AdoptiumPackage at line 1 column 81"},
      {"adoptium extra keys everywhere",
       R"([{"release_name":"jdk-21","vendor":{"a":[1,{"b":null}]},"binary":{"installer":{"link":"x"},)"
       R"("architecture":"x64","os":"windows","image_type":"jdk","package":{"name":"p","link":"l"},"project":"jdk"}}])",
       ""},
      {"adoptium item that is no object", "[1]",
       "invalid type: integer `1`, expected struct AdoptiumAsset at line 1 column 2"},
  });
}

// A null size and an absent hash both read as unset, and an absent java_version reads as an empty
// list. The second item has only the two required strings, so it shows what the defaults are.
TEST(JavaVendorReplies, AzulValues) {
  auto items = read_from_text<std::vector<AzulPackage>>(
      R"([{"download_url":"https://cdn.azul.test/z.zip","name":"z.zip","java_version":[21,0,2],"size":null,)"
      R"("sha256_hash":"ab","os":"windows"},{"download_url":"u","name":"n"}])");
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 2U);
  EXPECT_EQ((*items)[0].java_version, (std::vector<std::uint32_t>{21, 0, 2}));
  EXPECT_EQ((*items)[0].sha256_hash, "ab");
  EXPECT_FALSE((*items)[0].size);
  EXPECT_TRUE((*items)[1].java_version.empty());
  EXPECT_FALSE((*items)[1].sha256_hash);
}

TEST(JavaVendorReplies, AdoptiumValues) {
  auto items = read_from_text<std::vector<AdoptiumAsset>>(
      R"([{"binary":{"architecture":"x64","os":"windows","image_type":"jdk","package":{}}},)"
      R"({"binary":{"architecture":"x64","os":"windows","image_type":"jre","package":{"link":"l","size":5,"checksum":"c"}}}])");
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 2U);
  // An empty package still reads, with its three values unset. It is left to the choice of a
  // package to refuse a missing link or checksum with a message of its own.
  const AdoptiumPackage& empty = (*items)[0].binary.package;
  EXPECT_FALSE(empty.link || empty.size || empty.checksum);
  EXPECT_EQ((*items)[1].binary.image_type, "jre");
  EXPECT_EQ((*items)[1].binary.package.size, 5U);
  // Single items from a parsed value, as the provisioning may hold them.
  EXPECT_EQ(read_from_value<AdoptiumPackage>(*json::parse("[]")).error(),
            "invalid type: sequence, expected struct AdoptiumPackage");
  // These messages carry no line and column, since a value that is already parsed no longer knows
  // its place in a text.
  EXPECT_EQ(read_from_value<AdoptiumBinary>(*json::parse("null")).error(),
            "invalid type: null, expected struct AdoptiumBinary");
  EXPECT_EQ(read_from_value<AdoptiumAsset>(*json::parse("{}")).error(), "missing field `binary`");
  EXPECT_EQ(read_from_value<AzulPackage>(*json::parse("true")).error(),
            "invalid type: boolean `true`, expected struct AzulPackage");
}

}  // namespace
