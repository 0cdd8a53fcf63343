// The launcher backend's update offer: what reads, what is refused, and the values read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/records/record_cases.hpp"
#include "base/records/server_update.hpp"

namespace {

using namespace orvex::records;

// Checks how update replies are read from JSON text, first by the error they give and then by the
// values they yield. Here a row pairs a body with its expected error, empty where the body must
// read. A missing field is reported at the closing brace of its object: in
// {"data":{"version":"2.1.0"}} that is column 27. Null is refused for size and signatures,
// although both keys may be left out.
TEST(ServerUpdateReply, ReadAndRefused) {
  orvex::test::expect_read<ServerUpdateResponse>({
      {"update reply empty", "{}", ""},
      {"update without url", R"({"data":{"version":"2.1.0"}})", "missing field `url` at line 1 column 27"},
      {"update without version and url", R"({"data":{}})", "missing field `version` at line 1 column 10"},
      {"update size null", R"({"data":{"version":"v","url":"u","size":null}})",
       "invalid type: null, expected u64 at line 1 column 44"},
      {"update signatures null", R"({"data":{"version":"v","url":"u","signatures":null}})",
       "invalid type: null, expected a sequence at line 1 column 50"},
      {"update data a string", R"({"data":"v"})",
       "invalid type: string \"v\", expected struct ServerUpdate at line 1 column 11"},
      {"update reply an array", "[]",
       "invalid type: sequence, expected struct ServerUpdateResponse at line 1 column 0"},
      {"update signature entry a number", R"({"data":{"version":"v","url":"u","signatures":[3]}})",
       "invalid type: integer `3`, expected struct UpdateSignatureEntry at line 1 column 48"},
      {"update version twice", R"({"data":{"version":null,"version":"v","url":"u"}})",
       "invalid type: null, expected a string at line 1 column 23"},
      {"update with a success key skipped", R"({"success":{"deep":[true]},"data":{"version":"v","url":"u"}})", ""},
  });
}

TEST(ServerUpdateReply, Values) {
  // A null data means no offer and is a successful read, just as a reply without the key is.
  auto none = read_from_text<ServerUpdateResponse>(R"({"data":null})");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->data);

  // Only version and url are given real values, so the checks below show what the other fields
  // fall back to.
  auto minimal = read_from_text<ServerUpdateResponse>(R"({"data":{"version":"2.1.0","url":"https://u","critical":null,)"
                                                      R"("minVersion":null}})");
  ASSERT_TRUE(minimal) << minimal.error();
  ASSERT_TRUE(minimal->data);
  // Refers into minimal, which must outlive it.
  const ServerUpdate& u = *minimal->data;
  EXPECT_EQ(u.version, "2.1.0");
  EXPECT_EQ(u.size, 0U);
  EXPECT_TRUE(u.signatures.empty());
  // The optionals are tested for presence, not content: a critical that was present and false
  // would make this expression true and fail the test.
  EXPECT_FALSE(u.changelog || u.sha256 || u.signature || u.minVersion || u.critical);

  // The first signature entry is an empty object, which still reads and keeps its place in the
  // list.
  auto full = read_from_text<ServerUpdateResponse>(
      R"({"data":{"version":"v","url":"u","size":9,"critical":false,"signatures":[{},{"keyId":"k","sig":"s"}]}})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->data->critical, false);  // present and false, not none
  ASSERT_EQ(full->data->signatures.size(), 2U);
  // An absent keyId becomes an empty string instead of an error.
  EXPECT_EQ(full->data->signatures[0].keyId, "");
  EXPECT_EQ(full->data->signatures[1].sig, "s");
}

}  // namespace
