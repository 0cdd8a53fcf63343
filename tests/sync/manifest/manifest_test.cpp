// The modpack manifest record and its sections: required keys, kinds, limits and the written form.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "sync/manifest/manifest.hpp"

namespace {

namespace json = orvex::json;
using namespace orvex::records;

// The 14 required keys, in declaration order, and nothing else.
const char* const minimal_text = R"({
  "id": "ulmar-main",
  "slug": "ulmar",
  "name": "Ulmar",
  "version": "Beta-1.20.1",
  "channel": "stable",
  "baseUrl": "https://cdn.example.test/packs/ulmar/",
  "minecraft": {"version": "1.20.1", "versionId": "1.20.1"},
  "modLoader": {"type": "forge", "version": "47.2.0", "versionId": "1.20.1-forge-47.2.0"},
  "java": {"major": 21},
  "server": {"host": "play.example.test", "port": 25565, "dynamic": false},
  "launch": {"minMemoryMb": 2048, "maxMemoryMb": 4096, "versionId": "1.20.1-forge-47.2.0"},
  "pack": {"label": "Ulmar", "expectedModsCount": 120, "sourceAvailable": true},
  "generatedAt": "2024-05-01T10:00:00.000Z",
  "updatedAt": "2024-05-02T10:00:00.000Z"
}
)";

// Expected compact output for the minimal text, in declaration order. Beyond the 14 required keys
// it has description, files, signatures and requireSignature with their defaults. An absent
// mainClass is written as null, but an absent signature is left out altogether, so the two
// optional texts must not be handled alike.
const char* const minimal_written =
    R"({"id":"ulmar-main","slug":"ulmar","name":"Ulmar","version":"Beta-1.20.1","channel":"stable",)"
    R"("description":"","baseUrl":"https://cdn.example.test/packs/ulmar/",)"
    R"("minecraft":{"version":"1.20.1","versionId":"1.20.1"},)"
    R"("modLoader":{"type":"forge","version":"47.2.0","versionId":"1.20.1-forge-47.2.0"},)"
    R"("java":{"major":21},"server":{"host":"play.example.test","port":25565,"dynamic":false},)"
    R"("launch":{"minMemoryMb":2048,"maxMemoryMb":4096,"jvmArgs":[],"gameArgs":[],)"
    R"("versionId":"1.20.1-forge-47.2.0","mainClass":null},)"
    R"("pack":{"label":"Ulmar","expectedModsCount":120,"sourceAvailable":true,"warnings":[]},)"
    R"("files":[],"generatedAt":"2024-05-01T10:00:00.000Z","updatedAt":"2024-05-02T10:00:00.000Z",)"
    R"("signatures":[],"requireSignature":false})";

// The result is dereferenced unchecked because the text is a constant that has to parse. Each call
// parses again, so a change made by one case can't leak into the next.
json::Value minimal_value() { return *json::parse(minimal_text); }

// The minimal manifest with one member (or one member of a section) replaced, removed or added.
json::Value edited(const std::function<void(json::Object&)>& edit) {
  json::Value v = minimal_value();
  // The pointer is valid because the minimal text is an object at its root.
  edit(*v.if_object());
  return v;
}

// The second argument is JSON text, not a plain string, so a string value needs its own quotes:
// R"("c2ln")" sets a string, while "5" sets an integer. An existing key is replaced and a new one
// is added, which also allows unknown keys to be tried.
json::Value set(const std::string& key, const std::string& value_text) {
  return edited([&](json::Object& o) { o.insert_or_assign(key, *json::parse(value_text)); });
}

// The section must already be an object in the minimal text, since it is looked up and not
// created. The key inside it may be new, as with mainClass, which the minimal launch section
// lacks.
json::Value set_in(const std::string& section, const std::string& key, const std::string& value_text) {
  return edited([&](json::Object& o) {
    o.at(section).if_object()->insert_or_assign(key, *json::parse(value_text));
  });
}

// Serves top-level keys; a missing key inside a section is tested by replacing the whole section,
// for example server with {}.
json::Value remove(const std::string& key) {
  return edited([&](json::Object& o) { o.erase(key); });
}

// Both paths must agree; the text path adds a position.
void expect_refused(const json::Value& v, const std::string& message, const std::string& label) {
  // The assertions that stop early leave just this helper, so a failing case doesn't keep the
  // caller from running its remaining ones. The label is what identifies the case in the output.
  auto by_value = read_from_value<ModpackManifest>(v);
  ASSERT_FALSE(by_value) << label;
  EXPECT_EQ(by_value.error(), message) << label;
  auto by_text = parse_modpack_manifest(json::to_pretty(v));
  ASSERT_FALSE(by_text) << label;
  // The 9 extra characters are the length of " at line ". The comparison ends before the line
  // number, so cases needn't know where the pretty printer puts the faulty value.
  EXPECT_EQ(by_text.error().substr(0, message.size() + 9), message + " at line ") << label << ": " << by_text.error();
}

TEST(ModpackManifest, MinimalReadsWithDefaultsAndIsWrittenWith18Keys) {
  auto m = parse_modpack_manifest(minimal_text);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->description, "");
  EXPECT_TRUE(m->files.empty());
  EXPECT_FALSE(m->signature.has_value());
  EXPECT_TRUE(m->signatures.empty());
  EXPECT_FALSE(m->requireSignature);
  EXPECT_TRUE(m->launch.jvmArgs.empty());
  EXPECT_FALSE(m->launch.mainClass.has_value());
  EXPECT_EQ(m->server.port, 25565);

  // Text already in the string shows that the writer appends and doesn't clear it. The 7 used
  // below is the length of this prefix.
  std::string out = "prefix:";
  append_compact(out, *m);
  EXPECT_EQ(out, std::string("prefix:") + minimal_written);
  auto written = json::parse(out.substr(7));
  ASSERT_TRUE(written);
  // 14 required keys plus 4 defaulted ones; the absent signature would have been the nineteenth.
  EXPECT_EQ(written->if_object()->size(), 18U);

  // Key order of the input has no effect on the output.
  auto from_value = read_from_value<ModpackManifest>(minimal_value());
  ASSERT_TRUE(from_value) << from_value.error();
  std::string again;
  append_compact(again, *from_value);
  EXPECT_EQ(again, minimal_written);
}

TEST(ModpackManifest, EachRequiredKeyIsNamedWhenMissing) {
  const std::vector<std::string> required = {"id",      "slug",   "name",   "version", "channel",
                                             "baseUrl", "minecraft", "modLoader", "java", "server",
                                             "launch",  "pack",   "generatedAt", "updatedAt"};
  // One key is removed at a time, so the message can name no other field.
  for (const std::string& key : required) {
    expect_refused(remove(key), "missing field `" + key + "`", key);
  }
  // Two missing: the first declared is named.
  expect_refused(edited([](json::Object& o) {
                   o.erase("id");
                   o.erase("pack");
                 }),
                 "missing field `id`", "id and pack");
  // Keys are case-sensitive: "Version" is an unknown key, so `version` is missing.
  expect_refused(edited([](json::Object& o) {
                   o["Version"] = o.at("version");
                   o.erase("version");
                 }),
                 "missing field `version`", "Version");
}

TEST(ModpackManifest, NullAndWrongTypes) {
  struct Refusal {
    json::Value value;
    std::string message;
  };
  // A key that may be absent still may not be null: description, files and signatures have
  // defaults, yet null is refused. Numbers fail in two ways. An integer outside the range is an
  // invalid value, as 65536 is for u16, whereas anything with a fraction or exponent is an invalid
  // type even when it is whole, so 8e1 is reported as 80.0. An integer past the 64-bit range,
  // 18446744073709551616, is read as floating point and so also becomes a type error.
  const std::vector<Refusal> refusals = {
      {set("description", "null"), "invalid type: null, expected a string"},
      {set("files", "null"), "invalid type: null, expected a sequence"},
      {set("signatures", "null"), "invalid type: null, expected a sequence"},
      {set("requireSignature", "null"), "invalid type: null, expected a boolean"},
      {set("requireSignature", R"("true")"), "invalid type: string \"true\", expected a boolean"},
      {set("minecraft", R"("1.20.1")"), "invalid type: string \"1.20.1\", expected struct MinecraftInfo"},
      {set("files", "[null]"), "invalid type: null, expected struct ManifestFile"},
      {set("signatures", "[5]"), "invalid type: integer `5`, expected struct ManifestSignatureEntry"},
      {set("signatures", R"([{"sig":null}])"), "invalid type: null, expected a string"},
      {set("signature", "5"), "invalid type: integer `5`, expected a string"},
      {set("server", "{}"), "missing field `host`"},
      {set("server", R"({"host":"h"})"), "missing field `port`"},
      {set_in("server", "port", "65536"), "invalid value: integer `65536`, expected u16"},
      {set_in("server", "port", "-1"), "invalid value: integer `-1`, expected u16"},
      {set_in("server", "port", "80.0"), "invalid type: floating point `80.0`, expected u16"},
      {set_in("server", "port", "8e1"), "invalid type: floating point `80.0`, expected u16"},
      {set_in("server", "port", R"("80")"), "invalid type: string \"80\", expected u16"},
      {set_in("server", "dynamic", "0"), "invalid type: integer `0`, expected a boolean"},
      {set_in("java", "major", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {set_in("java", "major", "17.0"), "invalid type: floating point `17.0`, expected u32"},
      {set_in("launch", "jvmArgs", "null"), "invalid type: null, expected a sequence"},
      {set_in("launch", "gameArgs", R"(["--x", 1])"), "invalid type: integer `1`, expected a string"},
      {set_in("launch", "mainClass", "false"), "invalid type: boolean `false`, expected a string"},
      {set_in("launch", "maxMemoryMb", "-4096"), "invalid value: integer `-4096`, expected u32"},
      {set_in("pack", "warnings", "null"), "invalid type: null, expected a sequence"},
      {set_in("pack", "expectedModsCount", "1.5"), "invalid type: floating point `1.5`, expected u32"},
      {set_in("pack", "sourceAvailable", R"("yes")"), "invalid type: string \"yes\", expected a boolean"},
      {set("files", R"([{"path":"a","sha256":"","size":-1,"url":"a"}])"),
       "invalid value: integer `-1`, expected u64"},
      {set("files", R"([{"path":"a","sha256":"","size":18446744073709551616,"url":"a"}])"),
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {set("files", R"([{"path":"a","size":1,"url":"a"}])"), "missing field `sha256`"},
      {set("files", R"([{"path":"a","sha256":"","size":1,"url":"a","platforms":"windows-x64"}])"),
       "invalid type: string \"windows-x64\", expected a sequence"},
  };
  // The expected message doubles as the label, since it is distinctive enough to find the case.
  for (const Refusal& r : refusals) expect_refused(r.value, r.message, r.message);

  // The manifest handed over as one JSON string instead of an object.
  expect_refused(json::Value(R"({"id":"a"})"), R"(invalid type: string "{\"id\":\"a\"}", expected struct ModpackManifest)",
                 "manifest as text");
}

TEST(ModpackManifest, LimitsThatRead) {
  // Both ends of u16 and the top of u32 and u64 are accepted. Reading checks kinds and ranges, not
  // meaning: an empty sha256, an empty url and a minimum memory of 8192 above the maximum of 4096
  // all pass, and an unknown key is skipped with its nested content.
  const std::vector<json::Value> accepted = {
      set_in("server", "port", "0"),
      set_in("server", "port", "65535"),
      set_in("java", "major", "4294967295"),
      set_in("java", "major", "17"),
      set("files", R"([{"path":"a","sha256":"","size":0,"url":""},)"
                   R"({"path":"b","sha256":"ABC","size":18446744073709551615,"url":"b"}])"),
      set_in("launch", "minMemoryMb", "8192"),  // above the maximum: no relation is required
      set("unknownTopLevel", R"({"any":[1,2,{"x":null}]})"),
  };
  for (const json::Value& v : accepted) {
    auto by_value = read_from_value<ModpackManifest>(v);
    EXPECT_TRUE(by_value) << by_value.error();
    // Compact text here and pretty text in the refusal helper mean that both layouts go through
    // the text reader.
    auto by_text = parse_modpack_manifest(json::to_compact(v));
    EXPECT_TRUE(by_text) << by_text.error();
  }
  // Index 4 is the case with two files, so adding a case before it means changing this number. The
  // exact size shows that the largest u64 isn't rounded by passing through a double.
  auto big = read_from_value<ModpackManifest>(accepted[4]);
  ASSERT_TRUE(big);
  EXPECT_EQ(big->files[1].size, 18446744073709551615ULL);
  EXPECT_EQ(big->files[1].sha256, "ABC");
}

TEST(ModpackManifest, SignatureNullEmptyAndAbsent) {
  struct Form {
    const char* signature_json;  // nullptr: key absent
    bool present;
    const char* written;  // the tail of the compact form
  };
  // Null and an absent key read alike and are both written as no key at all, so null doesn't
  // survive a round trip. An empty string counts as present and is written back as "".
  const std::vector<Form> forms = {
      {nullptr, false, R"("updatedAt":"2024-05-02T10:00:00.000Z","signatures":[],"requireSignature":false})"},
      {"null", false, R"("updatedAt":"2024-05-02T10:00:00.000Z","signatures":[],"requireSignature":false})"},
      {R"("")", true,
       R"("updatedAt":"2024-05-02T10:00:00.000Z","signature":"","signatures":[],"requireSignature":false})"},
      {R"("c2ln")", true,
       R"("updatedAt":"2024-05-02T10:00:00.000Z","signature":"c2ln","signatures":[],"requireSignature":false})"},
  };
  for (const Form& f : forms) {
    // A null pointer selects the untouched minimal manifest, which has no signature key.
    const json::Value v = f.signature_json ? set("signature", f.signature_json) : minimal_value();
    auto m = parse_modpack_manifest(json::to_compact(v));
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->signature.has_value(), f.present);
    std::string out;
    append_compact(out, *m);
    // Comparing the tail is enough, because the signature is written between updatedAt and
    // signatures.
    EXPECT_TRUE(out.ends_with(f.written)) << out;
  }
}

TEST(ModpackManifest, RepeatedKeyInTextButNotAsArgument) {
  std::string text = minimal_text;
  text.insert(text.find("\"slug\""), "\"version\": \"X\",\n  ");
  text.insert(text.find("\"channel\""), "\"version\": \"Y\",\n  ");
  // The second "version" key (written third) is the duplicate, on line 6.
  auto by_text = parse_modpack_manifest(text);
  ASSERT_FALSE(by_text);
  EXPECT_EQ(by_text.error(), "duplicate field `version` at line 6 column 11");

  auto parsed = json::parse(text);
  ASSERT_TRUE(parsed);
  auto by_value = read_from_value<ModpackManifest>(*parsed);
  ASSERT_TRUE(by_value) << by_value.error();
  // A parsed value holds one entry per key and the last one wins, so the repetition is already
  // gone when the record is read. Duplicates can therefore be detected on the text path alone.
  EXPECT_EQ(by_value->version, "Y");
}

TEST(ModpackManifest, SectionsWrittenWithEveryKey) {
  // The first file gives its keys in reverse and has no platforms. It must come out in declaration
  // order with platforms as null, while the second keeps its list.
  auto m = read_from_value<ModpackManifest>(
      set("files", R"([{"url":"mods/a.jar","size":3,"sha256":"abc","path":"mods/a.jar"},)"
                   R"({"path":"b","sha256":"d","size":1,"url":"b","platforms":["windows-x64"]}])"));
  ASSERT_TRUE(m) << m.error();
  std::string out;
  append_compact(out, *m);
  EXPECT_NE(out.find(R"("files":[{"path":"mods/a.jar","sha256":"abc","size":3,"url":"mods/a.jar","platforms":null},)"
                     R"({"path":"b","sha256":"d","size":1,"url":"b","platforms":["windows-x64"]}])"),
            std::string::npos)
      << out;

  // An empty mainClass is a value and stays distinct from null, which reads as absent.
  auto with_main = read_from_value<ModpackManifest>(set_in("launch", "mainClass", R"("")"));
  ASSERT_TRUE(with_main);
  ASSERT_TRUE(with_main->launch.mainClass.has_value());
  EXPECT_EQ(*with_main->launch.mainClass, "");
  auto null_main = read_from_value<ModpackManifest>(set_in("launch", "mainClass", "null"));
  ASSERT_TRUE(null_main);
  EXPECT_FALSE(null_main->launch.mainClass.has_value());
}

TEST(ManifestSignatureEntry, EmptyObjectReadsAsTwoEmptyTexts) {
  // Both fields default to empty when absent, although a null sig is refused in the table of
  // refusals above.
  auto entry = read_from_value<ManifestSignatureEntry>(json::Value(json::Object{}));
  ASSERT_TRUE(entry) << entry.error();
  EXPECT_EQ(entry->keyId, "");
  EXPECT_EQ(entry->sig, "");
  EXPECT_EQ(to_compact(*entry), R"({"keyId":"","sig":""})");
  EXPECT_EQ(read_from_value<ManifestSignatureEntry>(json::Value(json::Array{})).error(),
            "invalid type: sequence, expected struct ManifestSignatureEntry");
  // The insertion at 1 lands just after the opening brace, so this signatures list is met before
  // the one already in the text. The repeated sig inside it is reported first, ahead of the
  // repeated signatures key. The 22 characters compared stop before the position.
  auto dup = parse_modpack_manifest(json::to_compact(set("signatures", R"([{}])")).insert(1, R"("signatures":[{"sig":"a","sig":"b"}],)"));
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().substr(0, 22), "duplicate field `sig` ");
}

TEST(ModpackManifest, KeyMatcher) {
  // The result is the key's position in declaration order, from 0 to 18, and 19, the number of
  // keys, means unknown. The whole key has to match with its case, so signature and signatures
  // stay apart and snake_case spellings are unknown. Inserting a field shifts the indexes after
  // it.
  const std::vector<std::pair<std::string, std::size_t>> keys = {
      {"id", 0},          {"baseUrl", 6},     {"files", 13},       {"signature", 16},  {"signatures", 17},
      {"requireSignature", 18}, {"Signature", 19}, {"require_signature", 19}, {"base_url", 19}, {"", 19},
  };
  for (const auto& [key, index] : keys) EXPECT_EQ(match_modpack_manifest_key(key), index) << key;
}

}  // namespace
