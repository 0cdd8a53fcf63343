// Replies of the Java vendors and of the launcher backend, and the vault's blob text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json/parse.hpp"
#include "base/records/backend.hpp"
#include "app/vault/encrypted_blob.hpp"
#include "game/java/java_vendor.hpp"
#include "base/records/text_reader.hpp"

namespace {

namespace json = orvex::json;
using namespace orvex::records;

using orvex::test::Reader;
using orvex::test::reader;

// Feeds literal bodies to the parsers for Java downloads, update offers, bootstrap manifests,
// manifest deltas and encrypted blobs, and checks both refusals and values. A table pairs a body
// with the exact error text; reader() reduces a parser's result to that text, so one loop serves
// parsers of different records. The later tests call the parsers directly, because the fields of a
// successful read are visible only there. Bootstrap manifests and blobs are also written out
// again, and the blob is read back from its own text.
struct ReplyCase {
  const char* label;
  // Hands back only the error text; the parsed record is dropped, so a row that reads says nothing
  // about the values.
  Reader read;
  const char* body;
  const char* error;  // "" when it must read
};

// Columns count from 1 and point at the last character read when the error arose. In the first
// java_version row -1 fills columns 52 and 53, so 53 is reported. A missing field is noticed at
// the object's closing brace, and a repeated nonce at the end of the second key, before its value.
// A wrong top-level type gives column 0, as nothing has been consumed. Numbers fail in two ways:
// 4294967296 is one above the u32 range and an invalid value, while 21.0 is an invalid type even
// though it is whole.
const std::vector<ReplyCase> reply_cases = {
    // Azul
    {"azul empty array", reader(parse_azul_reply), " [] \n", ""},
    {"azul java_version -1", reader(parse_azul_reply), R"([{"download_url":"u","name":"n","java_version":[21,-1]}])",
     "invalid value: integer `-1`, expected u32 at line 1 column 53"},
    {"azul java_version beyond u32", reader(parse_azul_reply),
     R"([{"download_url":"u","name":"n","java_version":[4294967296]}])",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 58"},
    {"azul java_version 21.0", reader(parse_azul_reply), R"([{"download_url":"u","name":"n","java_version":[21.0]}])",
     "invalid type: floating point `21.0`, expected u32 at line 1 column 52"},
    {"azul second item without name", reader(parse_azul_reply),
     R"([{"download_url":"u","name":"n"},{"download_url":"u"}])", "missing field `name` at line 1 column 53"},
    {"azul download_url null", reader(parse_azul_reply), R"([{"download_url":null,"name":"n"}])",
     "invalid type: null, expected a string at line 1 column 21"},
    {"azul object instead of array", reader(parse_azul_reply), R"({"download_url":"u","name":"n"})",
     "invalid type: map, expected a sequence at line 1 column 0"},
    {"azul item that is no object", reader(parse_azul_reply), R"(["x"])",
     "invalid type: string \"x\", expected struct AzulPackage at line 1 column 4"},
    // Adoptium
    {"adoptium binary without package", reader(parse_adoptium_reply),
     R"([{"binary":{"architecture":"x64","os":"windows","image_type":"jdk"}}])",
     "missing field `package` at line 1 column 67"},
    {"adoptium package null", reader(parse_adoptium_reply),
     R"([{"binary":{"architecture":"x64","os":"windows","image_type":"jdk","package":null}}])",
     "invalid type: null, expected struct AdoptiumPackage at line 1 column 81"},
    {"adoptium extra keys everywhere", reader(parse_adoptium_reply),
     R"([{"release_name":"jdk-21","vendor":{"a":[1,{"b":null}]},"binary":{"installer":{"link":"x"},)"
     R"("architecture":"x64","os":"windows","image_type":"jdk","package":{"name":"p","link":"l"},"project":"jdk"}}])",
     ""},
    {"adoptium item that is no object", reader(parse_adoptium_reply), "[1]",
     "invalid type: integer `1`, expected struct AdoptiumAsset at line 1 column 2"},
    // update offer
    {"update reply empty", reader(parse_server_update_response), "{}", ""},
    {"update without url", reader(parse_server_update_response), R"({"data":{"version":"2.1.0"}})",
     "missing field `url` at line 1 column 27"},
    {"update without version and url", reader(parse_server_update_response), R"({"data":{}})",
     "missing field `version` at line 1 column 10"},
    {"update size null", reader(parse_server_update_response), R"({"data":{"version":"v","url":"u","size":null}})",
     "invalid type: null, expected u64 at line 1 column 44"},
    {"update signatures null", reader(parse_server_update_response),
     R"({"data":{"version":"v","url":"u","signatures":null}})",
     "invalid type: null, expected a sequence at line 1 column 50"},
    {"update data a string", reader(parse_server_update_response), R"({"data":"v"})",
     "invalid type: string \"v\", expected struct ServerUpdate at line 1 column 11"},
    {"update reply an array", reader(parse_server_update_response), "[]",
     "invalid type: sequence, expected struct ServerUpdateResponse at line 1 column 0"},
    {"update signature entry a number", reader(parse_server_update_response),
     R"({"data":{"version":"v","url":"u","signatures":[3]}})",
     "invalid type: integer `3`, expected struct UpdateSignatureEntry at line 1 column 48"},
    {"update version twice", reader(parse_server_update_response),
     R"({"data":{"version":null,"version":"v","url":"u"}})", "invalid type: null, expected a string at line 1 column 23"},
    {"update with a success key skipped", reader(parse_server_update_response),
     R"({"success":{"deep":[true]},"data":{"version":"v","url":"u"}})", ""},
    // bootstrap
    {"bootstrap without success", reader(parse_api_response), R"({"data":null})",
     "missing field `success` at line 1 column 13"},
    {"bootstrap success false data null", reader(parse_api_response), R"({"success":false,"data":null})", ""},
    {"bootstrap without critical", reader(parse_api_response),
     R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
     R"("sha256":"s","platforms":[]}})",
     "missing field `critical` at line 1 column 119"},
    {"bootstrap critical null", reader(parse_api_response),
     R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
     R"("sha256":"s","platforms":[],"critical":null}})",
     "invalid type: null, expected a boolean at line 1 column 134"},
    {"bootstrap platformBuilds null", reader(parse_api_response),
     R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
     R"("sha256":"s","platforms":[],"critical":false,"platformBuilds":null}})",
     "invalid type: null, expected a map at line 1 column 157"},
    {"platform build without size", reader(parse_api_response),
     R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
     R"("sha256":"s","platforms":[],"critical":false,"platformBuilds":{"w":{"url":"u","sha256":"s"}}}})",
     "missing field `size` at line 1 column 182"},
    {"platform build size 12.5", reader(parse_api_response),
     R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
     R"("sha256":"s","platforms":[],"critical":false,"platformBuilds":{"w":{"url":"u","sha256":"s","size":12.5}}}})",
     "invalid type: floating point `12.5`, expected u64 at line 1 column 193"},
    {"platform build size -1", reader(parse_api_response),
     R"({"success":true,"data":{"version":"v","url":"u","changelog":"c","publishedAt":"p","size":1,)"
     R"("sha256":"s","platforms":[],"critical":false,"platformBuilds":{"w":{"url":"u","sha256":"s","size":-1}}}})",
     "invalid value: integer `-1`, expected u64 at line 1 column 191"},
    // delta
    {"delta empty", reader(parse_manifest_delta_response), "{}", ""},
    {"delta entry a string", reader(parse_manifest_delta_response), R"({"data":{"added":["a"]}})",
     "invalid type: string \"a\", expected struct ManifestDeltaEntry at line 1 column 21"},
    {"delta removed null", reader(parse_manifest_delta_response), R"({"data":{"removed":null}})",
     "invalid type: null, expected a sequence at line 1 column 23"},
    {"delta followed by a second object", reader(parse_manifest_delta_response), "{}\n{}",
     "trailing characters at line 2 column 1"},
    // the vault's blob
    {"blob with an extra key", reader(parse_encrypted_blob), R"( {"nonce":"n","ciphertext":"c","v":2} )", ""},
    {"blob nonce twice", reader(parse_encrypted_blob), R"({"nonce":"n","nonce":"m","ciphertext":"c"})",
     "duplicate field `nonce` at line 1 column 20"},
    {"blob without ciphertext", reader(parse_encrypted_blob), R"({"nonce":"n"})",
     "missing field `ciphertext` at line 1 column 13"},
    {"blob nonce a number", reader(parse_encrypted_blob), R"({"nonce":12,"ciphertext":"c"})",
     "invalid type: integer `12`, expected a string at line 1 column 11"},
};

// Errors surface in reading order. The update that gives version as null and then as "v" fails on
// the null, so the repeat is never reached; the blob's first nonce is valid, so there the repeat
// itself is the error. Unknown keys are skipped together with whatever is nested in them. White
// space around a body is accepted, but a second JSON value after it is not.
TEST(Replies, ReadAndRefused) {
  // A mismatch does not stop the loop, and the label tells which row it was.
  for (const auto& c : reply_cases) EXPECT_EQ(c.read(c.body), c.error) << c.label;
}

TEST(Replies, AzulValues) {
  // The first item fills the optional keys, with size given as null; the second has only the two
  // required ones. Together they show the value, null and absent cases.
  auto items = parse_azul_reply(
      R"([{"download_url":"https://cdn.azul.test/z.zip","name":"z.zip","java_version":[21,0,2],"size":null,)"
      R"("sha256_hash":"ab","os":"windows"},{"download_url":"u","name":"n"}])");
  ASSERT_TRUE(items) << items.error();
  // Fatal, since the checks below index both items.
  ASSERT_EQ(items->size(), 2U);
  EXPECT_EQ((*items)[0].java_version, (std::vector<std::uint32_t>{21, 0, 2}));
  EXPECT_EQ((*items)[0].sha256_hash, "ab");
  // For this field null reads the same as an absent key, unlike download_url, where the table
  // expects a refusal.
  EXPECT_FALSE((*items)[0].size);
  // Without the key the version list is empty, so code using it cannot count on a first element.
  EXPECT_TRUE((*items)[1].java_version.empty());
  EXPECT_FALSE((*items)[1].sha256_hash);
}

TEST(Replies, AdoptiumValues) {
  // The first package is an empty object. That is accepted, while the table shows that a package
  // which is null or left out is refused: the object is required, its contents are not.
  auto items = parse_adoptium_reply(
      R"([{"binary":{"architecture":"x64","os":"windows","image_type":"jdk","package":{}}},)"
      R"({"binary":{"architecture":"x64","os":"windows","image_type":"jre","package":{"link":"l","size":5,"checksum":"c"}}}])");
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 2U);
  // Refers into items, so it is valid only as long as that result lives.
  const AdoptiumPackage& empty = (*items)[0].binary.package;
  // True if one of the three is present at all, so the check fails even for an empty link or a
  // zero size.
  EXPECT_FALSE(empty.link || empty.size || empty.checksum);
  EXPECT_EQ((*items)[1].binary.image_type, "jre");
  EXPECT_EQ((*items)[1].binary.package.size, 5U);
  // Single items from a parsed value, as the provisioning may hold them.
  EXPECT_EQ(visit_adoptium_package(*json::parse("[]")).error(), "invalid type: sequence, expected struct AdoptiumPackage");
  EXPECT_EQ(visit_adoptium_binary(*json::parse("null")).error(), "invalid type: null, expected struct AdoptiumBinary");
  EXPECT_EQ(visit_adoptium_asset(*json::parse("{}")).error(), "missing field `binary`");
  EXPECT_EQ(visit_azul_package(*json::parse("true")).error(), "invalid type: boolean `true`, expected struct AzulPackage");
}

TEST(Replies, UpdateOffer) {
  // The offer is absent but the reply itself is good, so callers have to check data separately
  // from the result.
  auto none = parse_server_update_response(R"({"data":null})");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->data);

  // Combines the two ways to leave a field out: critical and minVersion are null, while size,
  // signatures and the rest are not mentioned.
  auto minimal = parse_server_update_response(R"({"data":{"version":"2.1.0","url":"https://u","critical":null,)"
                                              R"("minVersion":null}})");
  ASSERT_TRUE(minimal) << minimal.error();
  ASSERT_TRUE(minimal->data);
  const ServerUpdate& u = *minimal->data;
  EXPECT_EQ(u.version, "2.1.0");
  // A missing size reads as 0, so 0 does not tell an unknown size from one given as zero.
  EXPECT_EQ(u.size, 0U);
  EXPECT_TRUE(u.signatures.empty());
  // For critical this asks whether a value was given, not whether it is true; the full offer below
  // has it present and false.
  EXPECT_FALSE(u.changelog || u.sha256 || u.signature || u.minVersion || u.critical);

  // One signature entry is empty and one is filled, so the list must keep both, in order.
  auto full = parse_server_update_response(
      R"({"data":{"version":"v","url":"u","size":9,"critical":false,"signatures":[{},{"keyId":"k","sig":"s"}]}})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->data->critical, false);  // present and false, not none
  ASSERT_EQ(full->data->signatures.size(), 2U);
  // The text fields of an empty entry become empty strings; the entry is neither refused nor left
  // out.
  EXPECT_EQ(full->data->signatures[0].keyId, "");
  EXPECT_EQ(full->data->signatures[1].sig, "s");
}

TEST(Replies, BootstrapManifestReadAndWrittenBack) {
  // Left open after critical, with both the data object and the reply unclosed, so that a case
  // below can add its own ending: "}}" to close them at once, or a platformBuilds key first.
  const std::string head =
      R"({"success":true,"data":{"version":"2.1.0","url":"https://u/a.exe","changelog":"Notes","publishedAt":"p",)"
      R"("size":42,"sha256":"ab","platforms":["windows-x64"],"critical":true)";
  // success is the only required key of the reply; data may be missing even when success is true.
  auto only_success = parse_api_response(R"({"success":true})");
  ASSERT_TRUE(only_success);
  EXPECT_FALSE(only_success->data);

  auto without_builds = parse_api_response(head + "}}");
  ASSERT_TRUE(without_builds) << without_builds.error();
  std::string out;
  // The manifest was read without platformBuilds, yet the writer puts the key out as an empty
  // object. The text written is therefore not always the text that was read.
  serialize_bootstrap_manifest(*without_builds->data, out);
  EXPECT_EQ(out,
            R"({"version":"2.1.0","url":"https://u/a.exe","changelog":"Notes","publishedAt":"p","size":42,)"
            R"("sha256":"ab","platforms":["windows-x64"],"critical":true,"platformBuilds":{}})");

  // A platform named twice keeps the later build: no duplicate-key refusal inside the map.
  auto twice = parse_api_response(
      head + R"(,"platformBuilds":{"windows-x64":{"url":"old","sha256":"1","size":1},)"
             R"("linux-x64":{"url":"l","sha256":"3","size":3,"platforms":[]},)"
             R"("windows-x64":{"url":"new","sha256":"2","size":2}}}})");
  // Fatal, because the builds below are reached through this result.
  ASSERT_TRUE(twice) << twice.error();
  const auto& builds = twice->data->platformBuilds;
  // Three entries went in under two names, so the second windows-x64 must have replaced the first
  // and not been added beside it.
  ASSERT_EQ(builds.size(), 2U);
  // at() throws for a missing name, and it can be used through this const reference, where a map's
  // operator[] cannot.
  EXPECT_EQ(builds.at("windows-x64").url, "new");
  EXPECT_EQ(builds.at("windows-x64").size, 2U);

  // Map order is not fixed: compare the written object as a value.
  out.clear();
  // The string is reused, and clearing it first keeps the first manifest's text out of this one,
  // as a writer may append.
  serialize_bootstrap_manifest(*twice->data, out);
  // The platforms key inside the linux-x64 build was skipped on reading, so it does not come back
  // here.
  EXPECT_EQ(*json::parse(out), *json::parse(R"({"version":"2.1.0","url":"https://u/a.exe","changelog":"Notes",)"
                                            R"("publishedAt":"p","size":42,"sha256":"ab","platforms":["windows-x64"],)"
                                            R"("critical":true,"platformBuilds":{)"
                                            R"("windows-x64":{"url":"new","sha256":"2","size":2},)"
                                            R"("linux-x64":{"url":"l","sha256":"3","size":3}}})"));
  // Comparing values leaves the order of the fixed keys unchecked, so the part before
  // platformBuilds is compared as text too. It holds no map and its order is therefore settled. If
  // the key were missing, find would give npos, substr would return the whole text, and the check
  // would fail.
  EXPECT_EQ(out.substr(0, out.find("\"platformBuilds\"")),
            R"({"version":"2.1.0","url":"https://u/a.exe","changelog":"Notes","publishedAt":"p","size":42,)"
            R"("sha256":"ab","platforms":["windows-x64"],"critical":true,)");

  std::string build;
  // The largest 64-bit size must come out digit for digit; a detour through a double, with its 53
  // bits of precision, would change it.
  serialize_platform_build(PlatformBuild{"u", "s", 18446744073709551615ULL}, build);
  EXPECT_EQ(build, R"({"url":"u","sha256":"s","size":18446744073709551615})");
}

TEST(Replies, Delta) {
  // An absent data and a null one must give the same answer: a good read without a delta.
  for (const char* body : {"{}", R"({"data":null})"}) {
    auto none = parse_manifest_delta_response(body);
    ASSERT_TRUE(none) << body;
    EXPECT_FALSE(none->data) << body;
  }
  auto empty = parse_manifest_delta_response(R"({"data":{}})");
  // Tests the reply and its data in one go, since the next line needs both. An empty object counts
  // as a delta that is present but changes nothing, which is not the same as no delta.
  ASSERT_TRUE(empty && empty->data);
  EXPECT_TRUE(empty->data->added.empty() && empty->data->modified.empty() && empty->data->removed.empty());

  // Leaves modified out and gives added an empty entry, so a partly filled delta still has to
  // read.
  auto some = parse_manifest_delta_response(R"({"data":{"added":[{}],"removed":[{"path":"mods/old.jar"}]}})");
  ASSERT_TRUE(some) << some.error();
  ASSERT_EQ(some->data->added.size(), 1U);
  // A missing path turns into an empty string, so code that uses the entry may meet a path with no
  // characters.
  EXPECT_EQ(some->data->added[0].path, "");
  EXPECT_EQ(some->data->removed[0].path, "mods/old.jar");
}

TEST(EncryptedBlobText, CompactNonceFirst) {
  const EncryptedBlob blob{"AAAAAAAAAAAAAAAA", "q83vASNFZ4mrze8BI0VniQ=="};
  // Unlike the manifest and build writers above, this one returns its text and takes no output
  // string.
  const std::string text = serialize_encrypted_blob(blob);
  // The exact text fixes the key order, nonce before ciphertext, and shows that "=" is written
  // without an escape.
  EXPECT_EQ(text, R"({"nonce":"AAAAAAAAAAAAAAAA","ciphertext":"q83vASNFZ4mrze8BI0VniQ=="})");
  // Reading the writer's own output must give both strings back unchanged. They are handled as
  // plain text here; nothing in this test decodes them.
  auto back = parse_encrypted_blob(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->nonce, blob.nonce);
  EXPECT_EQ(back->ciphertext, blob.ciphertext);
}

}  // namespace
