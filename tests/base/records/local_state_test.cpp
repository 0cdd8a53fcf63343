// The launcher's own state files and the login token's claims: what reads, what is refused, and the
// exact bytes written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/json/parse.hpp"
#include "sync/modpack_state/cached_signed_manifest_file.hpp"
#include "app/token/jwt_claims.hpp"
#include "sync/verify/local_install_manifest.hpp"
#include "game/launch/minecraft_session_lock.hpp"
#include "base/records/text_reader.hpp"

namespace {

namespace json = orvex::json;
using namespace orvex::records;

using orvex::test::Reader;
using orvex::test::reader;

// One malformed or borderline text and the outcome expected of its reader. Reader gives back just
// the error text, so functions with different result types fit into one table.
struct ReadCase {
  const char* label;
  Reader read;
  const char* text;
  const char* error;  // "" when it must read; else the message, position included
};

// Columns count from 1 and point at the last character read when the error was found. A bad value
// is reported at its end: in the null entries case, 53 characters come before null, which ends at
// column 57. A missing field is known only at the closing brace, and a duplicate is refused at the
// end of its second key, before its value is read. Leaving out "entries" is accepted while null is
// not, though null is fine for an entry's sha256.
const std::vector<ReadCase> read_cases = {
    // .orvex-manifest.json
    {"install manifest without entries", reader(parse_local_install_manifest),
     R"({"manifestId":"m","version":"1","files":["a"],"updatedAt":"x"})", ""},
    {"install manifest with null entries", reader(parse_local_install_manifest),
     R"({"manifestId":"m","version":"1","files":[],"entries":null,"updatedAt":"x"})",
     "invalid type: null, expected a sequence at line 1 column 57"},
    {"install manifest without files", reader(parse_local_install_manifest),
     R"({"manifestId":"m","version":"1","updatedAt":"x"})", "missing field `files` at line 1 column 48"},
    {"entry size -1 refuses the manifest", reader(parse_local_install_manifest),
     R"({"manifestId":"m","version":"1","files":[],"entries":[{"path":"a","size":-1}],"updatedAt":"x"})",
     "invalid value: integer `-1`, expected u64 at line 1 column 75"},
    {"entry size 1.5 refuses the manifest", reader(parse_local_install_manifest),
     R"({"manifestId":"m","version":"1","files":[],"entries":[{"path":"a","size":1.5}],"updatedAt":"x"})",
     "invalid type: floating point `1.5`, expected u64 at line 1 column 76"},
    {"entry without path", reader(parse_local_install_manifest),
     R"({"manifestId":"m","version":"1","files":[],"entries":[{"sha256":null}],"updatedAt":"x"})",
     "missing field `path` at line 1 column 69"},
    // last-signed-manifest.json
    {"cachedAt that is no date reads", reader(visit_cached_signed_manifest_file),
     R"({"platform":"windows-x64","manifestRaw":"{}","cachedAt":"not a date"})", ""},
    {"cached file without manifestRaw", reader(visit_cached_signed_manifest_file),
     R"({"platform":"windows-x64","cachedAt":"t"})", "missing field `manifestRaw` at line 1 column 41"},
    // minecraft-session.json
    {"startedAt a number", reader(visit_minecraft_session_lock), R"({"pid":1,"logPath":"/l","startedAt":5})",
     "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 37"},
    {"startedAt no date", reader(visit_minecraft_session_lock),
     R"({"pid":1,"logPath":"/l","startedAt":"2025-02-30T00:00:00Z"})",
     "input is out of range at line 1 column 58"},
    {"session pid beyond u32", reader(visit_minecraft_session_lock),
     R"({"pid":4294967296,"logPath":"/l","startedAt":"2025-03-01T08:00:00Z"})",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 17"},
    {"session with trailing text", reader(visit_minecraft_session_lock),
     "{\"pid\":1,\"logPath\":\"/l\",\"startedAt\":\"2025-03-01T08:00:00Z\"}\n{}",
     "trailing characters at line 2 column 1"},
    // custom token payload
    {"claims without sub", reader(visit_jwt_claims), R"({"exp":1,"type":"custom"})",
     "missing field `sub` at line 1 column 25"},
    {"claims with null sub", reader(visit_jwt_claims), R"({"sub":null,"exp":1,"type":"custom"})",
     "invalid type: null, expected a string at line 1 column 11"},
    {"claims with empty sub read", reader(visit_jwt_claims), R"({"sub":"","exp":-5,"type":"custom","email":null})",
     ""},
    {"claims exp with an exponent", reader(visit_jwt_claims), R"({"sub":"s","exp":1.7e9,"type":"custom"})",
     "invalid type: floating point `1700000000.0`, expected i64 at line 1 column 22"},
    {"claims exp quoted", reader(visit_jwt_claims), R"({"sub":"s","exp":"17","type":"custom"})",
     "invalid type: string \"17\", expected i64 at line 1 column 21"},
    {"claims exp twice", reader(visit_jwt_claims), R"({"sub":"s","exp":1,"exp":2,"type":"custom"})",
     "duplicate field `exp` at line 1 column 24"},
};

TEST(LocalState, ReadAndRefused) {
  // EXPECT and not ASSERT, so one failing case does not hide the rest; the label tells which one
  // it was.
  for (const auto& c : read_cases) EXPECT_EQ(c.read(c.text), c.error) << c.label;
}

TEST(LocalState, InstallManifestPrettyBytes) {
  // The second entry has only a path, which shows how the optional fields read when absent and how
  // they are written.
  auto m = parse_local_install_manifest(R"({"manifestId":"ulmar-main","version":"1.0.0","files":["mods/a.jar","b"],
    "entries":[{"path":"mods/a.jar","sha256":"ab","size":10,"mtime":1740816000,"version":"1.0.0"},{"path":"b"}],
    "updatedAt":"2025-03-01T08:00:00+00:00"})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_FALSE(m->entries[1].sha256);
  EXPECT_FALSE(m->entries[1].size);
  // Compared byte for byte: two spaces of indent, fixed key order and no newline at the end.
  // Fields that the input left out are written as null and not dropped, so each entry lists all
  // five keys.
  EXPECT_EQ(serialize_local_install_manifest(*m),
            "{\n"
            "  \"manifestId\": \"ulmar-main\",\n"
            "  \"version\": \"1.0.0\",\n"
            "  \"files\": [\n"
            "    \"mods/a.jar\",\n"
            "    \"b\"\n"
            "  ],\n"
            "  \"entries\": [\n"
            "    {\n"
            "      \"path\": \"mods/a.jar\",\n"
            "      \"sha256\": \"ab\",\n"
            "      \"size\": 10,\n"
            "      \"mtime\": 1740816000,\n"
            "      \"version\": \"1.0.0\"\n"
            "    },\n"
            "    {\n"
            "      \"path\": \"b\",\n"
            "      \"sha256\": null,\n"
            "      \"size\": null,\n"
            "      \"mtime\": null,\n"
            "      \"version\": null\n"
            "    }\n"
            "  ],\n"
            "  \"updatedAt\": \"2025-03-01T08:00:00+00:00\"\n"
            "}");

  // Empty lists stay on one line as [], and "entries" is written even when it holds nothing.
  LocalInstallManifest empty{"m", "1", {}, {}, "t"};
  EXPECT_EQ(serialize_local_install_manifest(empty),
            "{\n  \"manifestId\": \"m\",\n  \"version\": \"1\",\n  \"files\": [],\n  \"entries\": [],\n"
            "  \"updatedAt\": \"t\"\n}");
}

TEST(LocalState, EntriesFromAValue) {
  // This visitor takes an already parsed value, which has no text position, so its error below
  // lacks the "at line ... column ..." part that the file readers add.
  auto entries = visit_local_file_entries(*json::parse(R"([{"path":"a","mtime":null},{"path":"b","size":3}])"));
  ASSERT_TRUE(entries) << entries.error();
  ASSERT_EQ(entries->size(), 2U);
  EXPECT_EQ((*entries)[1].size, 3U);
  EXPECT_EQ(visit_local_file_entries(*json::parse(R"({"path":"a"})")).error(),
            "invalid type: map, expected a sequence");
}

TEST(LocalState, CachedManifestKeepsTheRawTextExactly) {
  const std::string raw = "{\n  \"id\": \"m\",\n\t\"name\": \"é\\u00e9\"\n}";
  const CachedSignedManifestFile file{"windows-x64", raw, "2025-03-01T08:00:00.500+00:00"};
  const std::string text = serialize_cached_signed_manifest_file(file);
  EXPECT_EQ(text,
            "{\n"
            "  \"platform\": \"windows-x64\",\n"
            "  \"manifestRaw\": \"{\\n  \\\"id\\\": \\\"m\\\",\\n\\t\\\"name\\\": \\\"é\\\\u00e9\\\"\\n}\",\n"
            "  \"cachedAt\": \"2025-03-01T08:00:00.500+00:00\"\n"
            "}");
  auto back = visit_cached_signed_manifest_file(text);
  ASSERT_TRUE(back) << back.error();
  // The round trip must be exact to the byte, as any change in the raw text would make it a
  // different document.
  EXPECT_EQ(back->manifestRaw, raw);
}

TEST(LocalState, SessionLockStartedAtInUtc) {
  // The offset is applied on reading and not stored: 10:00 at +02:00 is 08:00 UTC, second
  // 1740816000, and it is written back with Z. The unknown key "extra" is skipped and so is
  // missing from the output.
  auto lock = visit_minecraft_session_lock(
      R"({"pid":4242,"logPath":"C:\\g\\latest.log","startedAt":"2025-03-01T10:00:00+02:00","extra":[1]})");
  ASSERT_TRUE(lock) << lock.error();
  EXPECT_EQ(lock->startedAt, (UtcTime{1740816000, 0}));
  EXPECT_EQ(serialize_minecraft_session_lock(*lock),
            "{\n"
            "  \"pid\": 4242,\n"
            "  \"logPath\": \"C:\\\\g\\\\latest.log\",\n"
            "  \"startedAt\": \"2025-03-01T08:00:00Z\"\n"
            "}");
  // The second number is nanoseconds. A fraction is written with nine digits, so 123456700 gives
  // .123456700 with its trailing zeros, while zero nanoseconds give no fraction at all, as above.
  const MinecraftSessionLock fine{7, "/l", {1740816000, 123'456'700}};
  EXPECT_EQ(serialize_minecraft_session_lock(fine),
            "{\n  \"pid\": 7,\n  \"logPath\": \"/l\",\n  \"startedAt\": \"2025-03-01T08:00:00.123456700Z\"\n}");
  auto back = visit_minecraft_session_lock(serialize_minecraft_session_lock(fine));
  ASSERT_TRUE(back);
  // Nothing of the fraction may be lost on the way through the text, so the time read back equals
  // the one written.
  EXPECT_EQ(back->startedAt, fine.startedAt);
}

TEST(LocalState, ClaimsValues) {
  // The smallest 64-bit integer has no positive counterpart, so a reader that parsed the digits
  // first and negated afterwards would overflow. Reading checks only shape and types: a long-past
  // exp and an unfamiliar type pass, and judging them is left to the caller.
  auto claims = visit_jwt_claims(R"({"sub":"Steve","exp":-9223372036854775808,"type":"x","role":"staff"})");
  ASSERT_TRUE(claims) << claims.error();
  EXPECT_EQ(claims->exp, INT64_MIN);
  EXPECT_EQ(claims->type, "x");
  // A claim that is absent leaves its optional empty, just as the table above lets a null email
  // through.
  EXPECT_FALSE(claims->email);
  EXPECT_EQ(claims->role, "staff");
}

}  // namespace
