// The common record rules: field kinds, number widths, repeated and unknown keys, depth, trailing
// data, and the exact messages and positions of both reading paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/parse.hpp"
#include "base/records/record.hpp"

namespace orvex::records::probe {

// Defines two small records that between them cover the field kinds and number widths under test,
// then feeds JSON texts to the record readers and compares complete error texts. The case tables
// go through one of two reducers, one reading the text directly and one parsing it to a
// json::Value first; each turns a result into its error, or an empty string on success. Both paths
// word type errors alike, but only the direct one adds a line and column, refuses repeated record
// keys and follows written order. Other tests check the read values and the written forms. No
// mutable state is shared, so the tests can run in any order.
struct Endpoint {
  std::string host;
  std::uint16_t port = 0;
};
// The quoted name is what messages show, as in "expected struct Endpoint". Both keys are required,
// so one list element without port fails the whole surrounding Probe, and the message carries no
// path to that element.
ORVEX_RECORD(Endpoint, "Endpoint",
             field("host", &Endpoint::host, required),
             field("port", &Endpoint::port, required))

struct Probe {
  std::string id;
  std::uint32_t major = 0;
  std::string description;
  std::optional<std::string> note;
  // The initialiser agrees with defaulted_to(true) in the record below. Keep the two in step,
  // since the minimal record test expects true when the key is absent.
  bool optimized = true;
  std::optional<std::uint64_t> size;
  // 9223372036854775808 is one too large here but still an unsigned 64-bit integer, so it is
  // refused as an invalid integer value. One below the minimum fits neither form and is refused as
  // a floating point.
  std::optional<std::int64_t> offset;
  std::vector<Endpoint> endpoints;
  std::map<std::string, std::uint32_t> counts;
  // Same type as note, but under optional_left_out an unset value drops the key from the written
  // form, where note is written as null.
  std::optional<std::string> signature;
  // Takes nested JSON as it stands, which is why the depth test uses it to hold its lists.
  std::optional<json::Value> raw;
};
// The order of the fields here is a tested rule: records are written in this order, and when both
// id and major are absent the error names id, the earlier one.
ORVEX_RECORD(Probe, "Probe",
             field("id", &Probe::id, required),
             field("major", &Probe::major, required),
             field("description", &Probe::description, defaulted),
             field("note", &Probe::note, optional),
             field("optimized", &Probe::optimized, defaulted_to(true)),
             field("size", &Probe::size, optional),
             field("offset", &Probe::offset, optional),
             field("endpoints", &Probe::endpoints, defaulted),
             field("counts", &Probe::counts, defaulted),
             field("signature", &Probe::signature, optional_left_out),
             field("raw", &Probe::raw, optional))

}  // namespace orvex::records::probe

namespace {

using orvex::records::probe::Probe;
namespace json = orvex::json;
namespace records = orvex::records;

// The text is an owned string because some rows are put together at run time, such as a valid
// object with white space added around it.
struct Case {
  const char* name;
  std::string text;
  std::string error;  // empty: reads
};

// The same object through the text path and (when the text parses) the argument path.
std::string read_text(const std::string& text) {
  // The error passes through unchanged, position included, so a row fixes where the reader stopped
  // as well as why.
  auto r = records::read_from_text<Probe>(text);
  return r ? std::string() : r.error();
}

std::string read_value(const std::string& text) {
  auto v = json::parse(text);
  // The prefix marks a text that failed before any record rule was applied, so a malformed row
  // cannot pass as a record error.
  if (!v) return "unparsable: " + v.error().to_string();
  auto r = records::read_from_value<Probe>(*v);
  return r ? std::string() : r.error();
}

void expect_cases(const std::vector<Case>& cases, std::string (*reader)(const std::string&)) {
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after one fails, and the printed text
    // shows which input it was.
    EXPECT_EQ(reader(c.text), c.error) << c.name << ": " << c.text;
  }
}

TEST(RecordNumbers, WidthsAndFormsOnTheTextPath) {
  // The column of a refused number is its last digit: in "u32 above" the key part ends at column
  // 18 and ten digits bring it to 28. A list or object is refused before its bracket is consumed,
  // so the column is 9, that of the colon. A malformed number points at the byte that broke it, as
  // in 017, where the 1 stands at column 11. Rows may leave out id because a bad value is reported
  // before missing fields are looked for.
  expect_cases(
      {
          {"u32 plain", R"({"id":"a","major":17})", ""},
          {"u32 max", R"({"id":"a","major":4294967295})", ""},
          {"u32 above", R"({"id":"a","major":4294967296})",
           "invalid value: integer `4294967296`, expected u32 at line 1 column 28"},
          {"u32 negative", R"({"id":"a","major":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 20"},
          {"u32 fraction", R"({"id":"a","major":17.0})",
           "invalid type: floating point `17.0`, expected u32 at line 1 column 22"},
          {"u32 exponent", R"({"id":"a","major":1.7e1})",
           "invalid type: floating point `17.0`, expected u32 at line 1 column 23"},
          {"u32 as text", R"({"major":"17"})", "invalid type: string \"17\", expected u32 at line 1 column 13"},
          {"u32 as boolean", R"({"major":true})", "invalid type: boolean `true`, expected u32 at line 1 column 13"},
          {"u32 as list", R"({"major":[1]})", "invalid type: sequence, expected u32 at line 1 column 9"},
          {"u32 as object", R"({"major":{}})", "invalid type: map, expected u32 at line 1 column 9"},
          {"u64 max", R"({"id":"a","major":1,"size":18446744073709551615})", ""},
          {"beyond u64 is a float", R"({"id":"a","major":1,"size":18446744073709551616})",
           "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 47"},
          {"i64 min", R"({"id":"a","major":1,"offset":-9223372036854775808})", ""},
          {"below i64 is a float", R"({"id":"a","major":1,"offset":-9223372036854775809})",
           "invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 49"},
          {"above i64", R"({"id":"a","major":1,"offset":9223372036854775808})",
           "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 48"},
          {"minus zero is a float", R"({"id":"a","major":-0})",
           "invalid type: floating point `-0.0`, expected u32 at line 1 column 20"},
          {"u16 in a nested record", R"({"endpoints":[{"host":"h","port":70000}]})",
           "invalid value: integer `70000`, expected u16 at line 1 column 38"},
          {"u16 negative", R"({"endpoints":[{"host":"h","port":-1}]})",
           "invalid value: integer `-1`, expected u16 at line 1 column 35"},
          {"u16 bounds", R"({"id":"a","major":1,"endpoints":[{"host":"h","port":0},{"host":"h","port":65535}]})", ""},
          {"leading zero", R"({"major":017})", "invalid number at line 1 column 11"},
          {"bare minus", R"({"major":-x})", "invalid number at line 1 column 11"},
          {"fraction without digits", R"({"major":1.})", "invalid number at line 1 column 12"},
          {"exponent without digits", R"({"major":1e})", "invalid number at line 1 column 12"},
          {"float too large", R"({"major":1e400})", "number out of range at line 1 column 14"},
      },
      read_text);
}

TEST(RecordNumbers, WidthsAndFormsOnTheArgumentPath) {
  // The wording matches the text path with the position gone, since a parsed value no longer knows
  // where it stood. 17.0 and 1.7e1 both stay floating point after parsing, so a whole-numbered
  // fraction is not quietly accepted as u32.
  expect_cases(
      {
          {"u32 above", R"({"id":"a","major":4294967296})", "invalid value: integer `4294967296`, expected u32"},
          {"u32 negative", R"({"id":"a","major":-1})", "invalid value: integer `-1`, expected u32"},
          {"u32 fraction", R"({"id":"a","major":17.0})", "invalid type: floating point `17.0`, expected u32"},
          {"u32 exponent", R"({"id":"a","major":1.7e1})", "invalid type: floating point `17.0`, expected u32"},
          {"u32 as text", R"({"id":"a","major":"17"})", "invalid type: string \"17\", expected u32"},
          {"beyond u64", R"({"id":"a","major":1,"size":18446744073709551616})",
           "invalid type: floating point `1.8446744073709552e19`, expected u64"},
          {"u16 nested", R"({"id":"a","major":1,"endpoints":[{"host":"h","port":70000}]})",
           "invalid value: integer `70000`, expected u16"},
      },
      read_value);
}

TEST(RecordKinds, NullAbsentAndDefaults) {
  // Null is accepted only where the field is optional. A defaulted field covers an absent key, not
  // a null one, so description, optimized, endpoints and counts each refuse null with the kind
  // they expected.
  const std::vector<Case> cases = {
      {"required null", R"({"id":null,"major":1})", "invalid type: null, expected a string"},
      {"defaulted null", R"({"id":"a","major":1,"description":null})", "invalid type: null, expected a string"},
      {"defaulted-to null", R"({"id":"a","major":1,"optimized":null})", "invalid type: null, expected a boolean"},
      {"defaulted list null", R"({"id":"a","major":1,"endpoints":null})", "invalid type: null, expected a sequence"},
      {"defaulted map null", R"({"id":"a","major":1,"counts":null})", "invalid type: null, expected a map"},
      {"optional null", R"({"id":"a","major":1,"note":null})", ""},
      {"optional wrong type", R"({"id":"a","major":1,"note":5})", "invalid type: integer `5`, expected a string"},
      {"boolean as text", R"({"id":"a","major":1,"optimized":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {"not an object", R"("{}")", "invalid type: string \"{}\", expected struct Probe"},
      {"list element null", R"({"id":"a","major":1,"endpoints":[null]})",
       "invalid type: null, expected struct Endpoint"},
      {"missing first of two", R"({"description":"x"})", "missing field `id`"},
      {"missing second", R"({"id":"x"})", "missing field `major`"},
      {"nested missing, no path", R"({"id":"a","major":1,"endpoints":[{"host":"h"}]})", "missing field `port`"},
      {"type error before missing field", R"({"note":5})", "invalid type: integer `5`, expected a string"},
  };
  // Each row runs on both paths from one expected message, written without a position.
  for (const Case& c : cases) {
    EXPECT_EQ(read_value(c.text), c.error) << c.name;
    const std::string text_error = read_text(c.text);
    if (c.error.empty()) {
      EXPECT_EQ(text_error, "") << c.name;
    } else {
      // The 9 is the length of " at line ", so the comparison covers the message and the start of
      // its position but not the numbers. Taking a prefix from 0 is also fine when the actual text
      // is shorter; the comparison then simply fails.
      EXPECT_EQ(text_error.substr(0, c.error.size() + 9), c.error + " at line ") << c.name;
    }
  }

  // Required asks for the key, not for content: the empty id reads. The keys are also given in the
  // reverse of the declared order, which does not matter.
  auto minimal = records::read_from_text<Probe>(R"({"major":3,"id":""})");
  // Must be ASSERT, as the lines below dereference the result.
  ASSERT_TRUE(minimal) << minimal.error();
  EXPECT_EQ(minimal->id, "");
  EXPECT_EQ(minimal->description, "");
  EXPECT_FALSE(minimal->note.has_value());
  EXPECT_TRUE(minimal->optimized);
  EXPECT_TRUE(minimal->endpoints.empty());
  EXPECT_FALSE(minimal->raw.has_value());
}

TEST(RecordKeys, RepeatedKeysByPath) {
  // A record key twice: refused in a text, last value wins once parsed as an argument value.
  const std::string twice = R"({"id":"a","major":1,"id":"b"})";
  // Column 24 is the closing quote of the second key, so the refusal comes before its value is
  // read.
  EXPECT_EQ(read_text(twice), "duplicate field `id` at line 1 column 24");
  // The generic parser has already folded the two members into one, so the record reader never
  // sees the repetition.
  auto from_value = records::read_from_value<Probe>(*json::parse(twice));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(from_value->id, "b");

  // Also when the first value was null.
  EXPECT_EQ(read_text(R"({"note":null,"note":"x"})"), "duplicate field `note` at line 1 column 19");
  // Reported where the reader stopped: after the white space behind the key.
  EXPECT_EQ(read_text("{\"id\":\"a\",\n \"id\"  :\"b\"}"), "duplicate field `id` at line 2 column 7");

  // Inside a map a repeated key simply replaces.
  auto map = records::read_from_text<Probe>(R"({"id":"a","major":1,"counts":{"k":1,"k":2}})");
  ASSERT_TRUE(map) << map.error();
  EXPECT_EQ(map->counts.at("k"), 2U);
}

TEST(RecordKeys, UnknownKeysAndByteOrder) {
  // The unknown value is skipped whole, whatever its nesting, and the major behind it is still
  // read.
  EXPECT_EQ(read_text(R"({"id":"a","x":{"y":[1,2.5e3,"z",null,true,{}]},"major":1})"), "");
  // Keys are exact: a capitalised key is unknown and the real one is then missing.
  EXPECT_EQ(read_text(R"({"Id":"a","major":1})"), "missing field `id` at line 1 column 20");
  // A malformed value under an unknown key fails the whole text.
  EXPECT_EQ(read_text(R"({"id":"a","major":1,"x":[1,}]})"), "expected value at line 1 column 28");
  EXPECT_EQ(read_text(R"({"id":"a","major":1,"x":tru})"), "expected ident at line 1 column 28");
  EXPECT_EQ(read_text(R"({"id":"a","major":1,"x":"\q"})"), "invalid escape at line 1 column 27");

  // Argument path: members in ascending byte order, so the first bad one in that order is named,
  // even ahead of a missing field.
  EXPECT_EQ(read_value(R"({"optimized":"x","description":5})"), "invalid type: integer `5`, expected a string");
  // Text path: written order.
  EXPECT_EQ(read_text(R"({"optimized":"x","description":5})"),
            "invalid type: string \"x\", expected a boolean at line 1 column 16");
}

TEST(RecordText, DepthBound) {
  // Builds a text of the given total depth: the record counts as one level, so levels - 1 lists go
  // under raw.
  auto nested = [](int levels) {
    // The record is the first level; `raw` holds the rest.
    std::string s = R"({"id":"a","major":1,"raw":)";
    s += std::string(static_cast<std::size_t>(levels - 1), '[');
    s += std::string(static_cast<std::size_t>(levels - 1), ']');
    return s + "}";
  };
  // 127 levels is the deepest that reads. With 128, the prefix takes 26 columns and the 127th
  // bracket stands at 26 + 127 = 153, which is where the reader gives up.
  EXPECT_EQ(read_text(nested(127)), "");
  EXPECT_EQ(read_text(nested(128)), "recursion limit exceeded at line 1 column 153");
  // Unknown keys are bounded the same way.
  std::string unknown = R"({"zz":)" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(read_text(unknown).substr(0, 24), "recursion limit exceeded");

  // Same for the generic parser.
  EXPECT_TRUE(json::parse(std::string(127, '[') + std::string(127, ']')));
  auto deep = json::parse(std::string(128, '[') + std::string(128, ']'));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().to_string(), "recursion limit exceeded at line 1 column 128");
  // These brackets are never closed, so the text is refused in any case; what counts is that the
  // parser returns from such depth instead of exhausting the stack.
  EXPECT_FALSE(json::parse(std::string(100000, '[')));
}

TEST(RecordText, SurroundingWhiteSpaceAndTrailingData) {
  const std::string ok = R"({"id":"a","major":1})";
  const std::vector<Case> cases = {
      {"line feed after", ok + "\n", ""},
      {"all white space kinds", " \t\r\n" + ok + " \t\r\n", ""},
      {"second object", ok + "\n{}", "trailing characters at line 2 column 1"},
      {"stray byte", ok + " x", "trailing characters at line 1 column 22"},
      {"empty", "", "EOF while parsing a value at line 1 column 0"},
      {"only white space", "  \n", "EOF while parsing a value at line 2 column 0"},
      {"cut in an object", R"({"id":"a")", "EOF while parsing an object at line 1 column 9"},
      {"cut after a comma", R"({"id":"a",)", "EOF while parsing a value at line 1 column 10"},
      {"cut in a list", R"({"endpoints":[)", "EOF while parsing a list at line 1 column 14"},
      {"cut in a string", R"({"id":"a)", "EOF while parsing a string at line 1 column 8"},
      {"missing colon", R"({"id" "a"})", "expected `:` at line 1 column 7"},
      {"missing comma", R"({"id":"a" "major":1})", "expected `,` or `}` at line 1 column 11"},
      {"trailing comma", R"({"id":"a",})", "trailing comma at line 1 column 11"},
      {"key not a string", R"({1:2})", "key must be a string at line 1 column 2"},
      {"list comma", R"({"endpoints":[{"host":"h","port":1} 2]})", "expected `,` or `]` at line 1 column 37"},
      {"control character", "{\"id\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
      {"lone trailing surrogate", R"({"id":"\udc00"})", "lone leading surrogate in hex escape at line 1 column 13"},
      {"leading surrogate alone", R"({"id":"\ud800x"})", "unexpected end of hex escape at line 1 column 14"},
      {"surrogate pair", R"({"id":"\ud83d\ude00","major":1})", ""},
      {"bad hex", R"({"id":"\u12g4"})", "invalid escape at line 1 column 12"},
      {"raw line feed in string", "{\"id\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
  };
  expect_cases(cases, read_text);
}

TEST(RecordWrite, OrderKindsAndLeftOutKeys) {
  // The input gives its keys out of order on purpose, raw first and id last, to show that writing
  // follows the declared fields and not the order read.
  auto rec = records::read_from_text<Probe>(
      R"({"raw":{"b":1,"a":[1.0]},"counts":{"z":1},"endpoints":[{"port":80,"host":"h"}],"major":2,"id":"x"})");
  ASSERT_TRUE(rec) << rec.error();
  // signature is unset and so missing from the text, while note, size and offset appear as null.
  // Inside raw the keys come out sorted, and 1.0 stays 1.0 instead of turning into 1.
  EXPECT_EQ(records::to_compact(*rec),
            R"({"id":"x","major":2,"description":"","note":null,"optimized":true,"size":null,"offset":null,)"
            R"("endpoints":[{"host":"h","port":80}],"counts":{"z":1},"raw":{"a":[1.0],"b":1}})");
  // Set but empty is not the same as unset: the key now appears with an empty string. An emptied
  // list and map are written as [] and {} on one line, and the reset raw as null.
  rec->signature = "";
  rec->raw.reset();
  rec->endpoints.clear();
  rec->counts.clear();
  EXPECT_EQ(records::to_pretty(*rec),
            "{\n  \"id\": \"x\",\n  \"major\": 2,\n  \"description\": \"\",\n  \"note\": null,\n"
            "  \"optimized\": true,\n  \"size\": null,\n  \"offset\": null,\n  \"endpoints\": [],\n"
            "  \"counts\": {},\n  \"signature\": \"\",\n  \"raw\": null\n}");
}

TEST(RecordRead, RefusedRecordGivesNoValueAndPlainArguments) {
  // The first endpoint is good and the second is not; the whole read fails and no partly filled
  // record comes back.
  auto refused = records::read_from_text<Probe>(R"({"id":"a","major":1,"endpoints":[{"host":"h","port":1},5]})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "invalid type: integer `5`, expected struct Endpoint at line 1 column 56");

  // Plain values read through the same rules.
  EXPECT_EQ(records::read_from_value<std::string>(json::Value(5)).error(),
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(*records::read_from_value<std::string>(json::Value("windows-x64")), "windows-x64");
  // A list can be read as the outermost value too, with white space allowed around it as around a
  // record.
  EXPECT_EQ(*records::read_from_text<std::vector<std::uint16_t>>(" [1, 2] "), (std::vector<std::uint16_t>{1, 2}));
}

}  // namespace
