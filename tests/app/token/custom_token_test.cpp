// The custom-token check: segments, payload decoding, claims, expiry and the status texts.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

#include "base/codec/base64.hpp"
#include "support/temp_dir.hpp"
#include "app/token/custom_token_check.hpp"
#include "app/token/token_expiry.hpp"
#include "app/token/token_status.hpp"
#include "app/vault/token_vault.hpp"

namespace orvex::token {
namespace {

namespace fs = std::filesystem;

// 2023-11-14T22:13:20 UTC. Expected remaining times are measured from it, for instance 1893456000
// - 1700000000 = 193456000 for a token that ends in 2030.
constexpr std::int64_t now = 1'700'000'000;

std::string url64(std::string_view bytes) {
  return codec::encode_base64url({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, false);
}
// Only the middle piece varies. The header and signature are fixed fillers, and the cases below
// that use other headers or an empty signature still give the normal result.
std::string jwt(std::string_view payload) { return "eyJhbGciOiJIUzI1NiJ9." + url64(payload) + ".c2ln"; }
// The values are inserted without JSON escaping, so sub and type must not contain quotes or
// backslashes. The doubled braces are literal braces to fmt.
std::string claims(std::string_view sub, std::int64_t exp, std::string_view type = "custom") {
  return fmt::format(R"({{"sub":"{}","exp":{},"type":"{}"}})", sub, exp, type);
}

// "error:" + text, a text ending in "…" for its start only, or the validation as compact JSON.
std::string outcome(const std::expected<CustomTokenValidation, std::string>& result) {
  return result ? records::to_compact(*result) : "error:" + result.error();
}
// A prefix match also needs at least one character after the prefix, so an error that lost its
// reason fails. The ellipsis takes several bytes in UTF-8, hence the subtraction of its size
// instead of 1.
void expect_outcome(const std::string& got, const std::string& expected) {
  if (expected.ends_with("…")) {
    const std::string start = expected.substr(0, expected.size() - std::string_view("…").size());
    EXPECT_TRUE(got.starts_with(start) && got.size() > start.size()) << got;
  } else {
    EXPECT_EQ(got, expected);
  }
}

TEST(CustomTokenCheck, TokensAndTheirOutcome) {
  const std::string ok_2030 =
      R"({"username":"alice","expiresAt":"2030-01-01T00:00:00+00:00","valid":true,"remainingSeconds":193456000})";
  const std::string bad_segments = "error:JWT invalide : mauvais nombre de segments";
  const std::string bad_json = "error:JWT payload JSON invalide: …";
  struct Case {
    const char* name;
    std::string token;
    std::string expected;
  };
  // "..." fails because it makes four pieces, while "a..c" has three and fails only when its empty
  // payload is parsed. "AAAAA" is 4 + 1 characters, a length base64 cannot have. In "e30*" the
  // star is code 42 at offset 3. The FF byte follows the eight bytes of {"sub":", hence index 8.
  // The type is compared exactly, without trimming or case folding. An expired token is no error:
  // it returns a validation with valid false and 0 seconds.
  const std::vector<Case> cases = {
      {"well formed", jwt(claims("alice", 1893456000)), ok_2030},
      {"no dot", "abc", bad_segments},
      {"two pieces", "a." + url64(claims("alice", 1893456000)), bad_segments},
      {"four pieces", jwt(claims("alice", 1893456000)) + ".x", bad_segments},
      {"only dots", "...", bad_segments},
      {"empty middle piece", "a..c", "error:JWT payload JSON invalide: EOF while parsing a value at line 1 column 0"},
      {"length leaves 1 over 4", "a.AAAAA.c", "error:Décodage base64 échoué: Invalid input length."},
      {"not base64", "a.e30*.c", "error:Décodage base64 échoué: Invalid symbol 42, offset 3."},
      {"standard alphabet, padded", "h." + codec::encode_base64(claims("alice", 1893456000)) + ".", ok_2030},
      {"not UTF-8", jwt("{\"sub\":\"\xFF\"}"),
       "error:JWT payload UTF-8 invalide: invalid utf-8 sequence of 1 bytes from index 8"},
      {"a text, not an object", jwt(R"("alice")"), bad_json},
      {"malformed JSON", jwt(R"({"sub":)"), bad_json},
      {"sub missing", jwt(R"({"exp":1893456000,"type":"custom"})"), bad_json},
      {"sub null", jwt(R"({"sub":null,"exp":1893456000,"type":"custom"})"), bad_json},
      {"exp missing", jwt(R"({"sub":"alice","type":"custom"})"), bad_json},
      {"exp fractional", jwt(R"({"sub":"alice","exp":1.7e9,"type":"custom"})"), bad_json},
      {"exp quoted", jwt(R"({"sub":"alice","exp":"1893456000","type":"custom"})"), bad_json},
      {"type missing", jwt(R"({"sub":"alice","exp":1893456000})"), bad_json},
      {"type Custom", jwt(claims("alice", 1893456000, "Custom")),
       "error:JWT invalide : type incorrect (attendu 'custom')"},
      {"type with a space", jwt(claims("alice", 1893456000, "custom ")),
       "error:JWT invalide : type incorrect (attendu 'custom')"},
      {"empty sub", jwt(claims("", 1893456000)), "error:JWT invalide : sub (username) manquant"},
      {"sub of one space", jwt(claims(" ", now + 60)),
       R"({"username":" ","expiresAt":"2023-11-14T22:14:20+00:00","valid":true,"remainingSeconds":60})"},
      {"email and role null, extra claims",
       jwt(R"({"sub":"alice","exp":1893456000,"type":"custom","email":null,"role":null,"iat":5})"), ok_2030},
      {"empty signature", "x." + url64(claims("alice", 1893456000)) + ".", ok_2030},
      {"exp is now", jwt(claims("bob", now)),
       R"({"username":"bob","expiresAt":"2023-11-14T22:13:20+00:00","valid":false,"remainingSeconds":0})"},
      {"exp a second later", jwt(claims("bob", now + 1)),
       R"({"username":"bob","expiresAt":"2023-11-14T22:13:21+00:00","valid":true,"remainingSeconds":1})"},
      {"exp long past", jwt(claims("bob", -100)),
       R"({"username":"bob","expiresAt":"1969-12-31T23:58:20+00:00","valid":false,"remainingSeconds":0})"},
      {"exp at the largest i64", jwt(claims("bob", std::numeric_limits<std::int64_t>::max())),
       R"({"username":"bob","expiresAt":"unknown","valid":true,"remainingSeconds":9223372035154775807})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(outcome(read_custom_token(c.token, now)), c.expected);
  }
}

TEST(CustomTokenCheck, WrongKindOfJsonNamesTheRecord) {
  // A text, a number and an array are all valid JSON, so these reach the step that expects an
  // object. The table above checks only the start of that error, while this test also wants the
  // record's name in it.
  for (const char* payload : {R"("alice")", "42", "[1]"}) {
    SCOPED_TRACE(payload);
    auto result = read_custom_token(jwt(payload), now);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find("struct JwtClaims"), std::string::npos) << result.error();
  }
}

TEST(TokenExpiry, DatesAndRemainingSecondsForEveryI64) {
  constexpr auto max = std::numeric_limits<std::int64_t>::max();
  constexpr auto min = std::numeric_limits<std::int64_t>::min();
  struct DateCase {
    std::int64_t exp;
    std::string text;
  };
  // Years above 9999 get a plus sign, and years before 0000 a minus. The two dated limits are
  // inclusive: one second beyond either gives "unknown" instead of a wrong date.
  const std::vector<DateCase> dates = {
      {0, "1970-01-01T00:00:00+00:00"},
      {-1, "1969-12-31T23:59:59+00:00"},
      {1893456000, "2030-01-01T00:00:00+00:00"},
      {253402300799, "9999-12-31T23:59:59+00:00"},
      {253402300800, "+10000-01-01T00:00:00+00:00"},
      {-62167219200, "0000-01-01T00:00:00+00:00"},
      {-62167219201, "-0001-12-31T23:59:59+00:00"},
      {kLastDatedSecond, "+262142-12-31T23:59:59+00:00"},
      {kFirstDatedSecond, "-262143-01-01T00:00:00+00:00"},
      {kLastDatedSecond + 1, "unknown"},
      {kFirstDatedSecond - 1, "unknown"},
      {max, "unknown"},
      {min, "unknown"},
  };
  for (const DateCase& c : dates) {
    SCOPED_TRACE(c.exp);
    EXPECT_EQ(expires_at_text(c.exp), c.text);
  }

  struct RemainingCase {
    std::int64_t exp;
    std::int64_t now;
    std::int64_t remaining;
  };
  // The result is held between 0 and the largest i64. max - (-1) does not fit and becomes max, min
  // - max becomes 0, and -1 - min is exactly max without any clamping. A plain subtraction would
  // overflow in several of these rows.
  const std::vector<RemainingCase> remaining = {
      {5, 3, 2},   {3, 5, 0},     {5, 5, 0},     {max, -1, max}, {max, min, max},    {min, max, 0},
      {min, 0, 0}, {0, min, max}, {max, 0, max}, {-1, min, max}, {max - 1, -1, max}, {10, -10, 20},
  };
  for (const RemainingCase& c : remaining) {
    SCOPED_TRACE(fmt::format("{} - {}", c.exp, c.now));
    EXPECT_EQ(remaining_seconds(c.exp, c.now), c.remaining);
  }

  using namespace std::chrono;
  EXPECT_EQ(unix_seconds(system_clock::time_point(milliseconds(1900))), 1);
  // Rounds down, not toward zero: -1.5 s becomes -2, where an integer division would give -1.
  EXPECT_EQ(unix_seconds(system_clock::time_point(milliseconds(-1500))), -2);
}

TEST(TokenStatus, TextsByRemainingTime) {
  struct Case {
    bool valid;
    std::int64_t seconds;
    std::string text;
  };
  // The format changes at 60, 3600 and 7200 seconds, so each limit is tested from both sides.
  // Between one and two hours the minutes are shown even when they are 0; from two hours on they
  // are dropped, so 10799 still reads 2h.
  const std::vector<Case> cases = {
      {false, 0, "expirée"},
      {true, 1, "expire bientôt"},
      {true, 59, "expire bientôt"},
      {true, 60, "valide (1m restantes)"},
      {true, 119, "valide (1m restantes)"},
      {true, 3599, "valide (59m restantes)"},
      {true, 3600, "valide (1h 0m restantes)"},
      {true, 7199, "valide (1h 59m restantes)"},
      {true, 7200, "valide (2h restantes)"},
      {true, 10799, "valide (2h restantes)"},
      {true, 10800, "valide (3h restantes)"},
      {true, std::numeric_limits<std::int64_t>::max(), "valide (2562047788015215h restantes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    // "u" and "x" only fill the username and date, which do not appear in the text.
    EXPECT_EQ(token_status_text({"u", "x", c.valid, c.seconds}), c.text);
  }
}

// Sealed tokens checked through the vault at a fixed time.
class SealedTokenTest : public ::testing::Test {
 protected:
  // Declared before data_dir, which is initialised from its path.
  orvex::test::TempDir dir;
  platform::DataDir data_dir = dir.path();
  // A fraction of a second past `now`, which the check drops.
  platform::FakeClock clock{
      std::chrono::system_clock::time_point(std::chrono::seconds(now) + std::chrono::milliseconds(999))};

  // Seals with the same folder the checks open with; a token sealed through a different folder
  // does not decrypt. value() throws if sealing fails, so such a failure is not mistaken for the
  // outcome under test.
  std::string sealed(const std::string& token) { return vault::encrypt_token(token, data_dir).value(); }
};

TEST_F(SealedTokenTest, StatusAtTheBoundaries) {
  struct Case {
    std::int64_t offset;  // exp - now
    std::string status;
  };
  const std::vector<Case> cases = {
      {-1, "expirée"},
      {0, "expirée"},
      {59, "expire bientôt"},
      {60, "valide (1m restantes)"},
      {3599, "valide (59m restantes)"},
      {3600, "valide (1h 0m restantes)"},
      {7199, "valide (1h 59m restantes)"},
      {7200, "valide (2h restantes)"},
      {10799, "valide (2h restantes)"},
  };
  // The clock stands 999 ms past now and those must be dropped. If they were rounded up, an offset
  // of 60 would leave 59 seconds and read "expire bientôt" instead of one minute.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const std::string blob = sealed(jwt(claims("alice", now + c.offset)));
    // A refusal becomes "error", a text no case expects, so it shows up as a mismatch.
    EXPECT_EQ(get_token_status(blob, data_dir, clock).value_or("error"), c.status);
    auto validation = validate_custom_token(blob, data_dir, clock);
    ASSERT_TRUE(validation) << validation.error();
    // An expiry in the past gives 0 seconds, not a negative count, and an offset of exactly 0
    // already counts as expired.
    EXPECT_EQ(validation->remainingSeconds, std::max<std::int64_t>(c.offset, 0));
    EXPECT_EQ(validation->valid, c.offset > 0);
  }
}

TEST_F(SealedTokenTest, RefusalsOfTheVaultAndOfTheCheckPassThrough) {
  // The second folder exists only inside the lambda. The blob is returned as a string and outlives
  // it, sealed under a key that data_dir does not have.
  const std::string other_key_blob = [&] {
    orvex::test::TempDir elsewhere;
    return vault::encrypt_token(jwt(claims("alice", now + 100)), elsewhere.path()).value();
  }();
  struct Case {
    const char* name;
    std::string blob;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"not a blob", "{}", "error:Echec parsing du blob chiffre: …"},
      {"sealed under another key", other_key_blob, "error:Echec dechiffrement: aead error"},
      {"not a web token", sealed("plain"), "error:JWT invalide : mauvais nombre de segments"},
      {"wrong type", sealed(jwt(claims("alice", now + 100, "microsoft"))),
       "error:JWT invalide : type incorrect (attendu 'custom')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The validation and the status must fail with the same text for a blob, whether the vault or
    // the token check refused it. A status that came back as a success would lack the "error:"
    // prefix and fail the comparison.
    expect_outcome(outcome(check_custom_token(c.blob, data_dir, clock)), c.expected);
    auto status = get_token_status(c.blob, data_dir, clock);
    expect_outcome(status ? *status : "error:" + status.error(), c.expected);
  }
}

}  // namespace
}  // namespace orvex::token
