// The install record: three required texts, other keys skipped, written pretty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/launcher_install/install_metadata.hpp"

namespace {

using orvex::records::InstallMetadata;
using orvex::records::parse_install_metadata;
using orvex::records::serialize_install_metadata;

// Checks the reader and the writer of the record on texts alone, without files or a clock. Each
// read case pairs a JSON text with the exact error expected, position included, so a change in
// wording or in counting fails. The write test compares the whole output and then parses it back,
// which ties the two functions together.
struct ReadCase {
  const char* name;
  std::string text;
  std::string error;  // empty: reads
};

TEST(InstallMetadataTest, ReadsOrRefusesWithTheReadersMessage) {
  // Columns count from 1. A missing field is reported at the closing brace, so 65 is the length of
  // that text; a wrong type is reported at the last character of the value, so null in columns 52
  // to 55 gives 55. The date is not checked as a date: "x" reads.
  const std::vector<ReadCase> cases = {
      {"all three", R"({"install_type":"msi","install_date":"2025-03-01T08:00:00+00:00","version":"2.0.10"})", ""},
      {"extra keys", R"({"install_type":"portable","install_date":"x","version":"1","path":"/opt","n":[1,{}]})", ""},
      {"no version", R"({"install_type":"msi","install_date":"2025-03-01T08:00:00+00:00"})",
       "missing field `version` at line 1 column 65"},
      {"no install_type", R"({"install_date":"d","version":"1"})", "missing field `install_type` at line 1 column 34"},
      {"version null", R"({"install_type":"msi","install_date":"d","version":null})",
       "invalid type: null, expected a string at line 1 column 55"},
      {"install_date a number", R"({"install_type":"msi","install_date":5,"version":"1"})",
       "invalid type: integer `5`, expected a string at line 1 column 38"},
      {"not an object", R"("msi")", "invalid type: string \"msi\", expected struct InstallMetadata at line 1 column 5"},
  };
  for (const ReadCase& c : cases) {
    auto read = parse_install_metadata(c.text);
    // A successful read becomes the empty text, so one comparison covers both outcomes and error()
    // is touched only after a failure.
    EXPECT_EQ(read ? std::string() : read.error(), c.error) << c.name;
  }
}

TEST(InstallMetadataTest, WritesPrettyInKeyOrderWithoutFinalLineFeed) {
  const InstallMetadata metadata{
      .install_type = "portable", .install_date = "2025-03-01T08:00:00.500+00:00", .version = "2.0.10"};
  const std::string written = serialize_install_metadata(metadata);
  EXPECT_EQ(written,
            "{\n"
            "  \"install_type\": \"portable\",\n"
            "  \"install_date\": \"2025-03-01T08:00:00.500+00:00\",\n"
            "  \"version\": \"2.0.10\"\n"
            "}");
  auto back = parse_install_metadata(written);
  // Stops here on failure, because the lines below dereference the result.
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->install_type, metadata.install_type);
  EXPECT_EQ(back->install_date, metadata.install_date);
  EXPECT_EQ(back->version, metadata.version);
}

}  // namespace
