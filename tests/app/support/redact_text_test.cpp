// The redaction of support texts: each pass by its own cases, the path masks under every home the
// environment can give, and the bare token shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/support/redact_text.hpp"

namespace {

namespace fs = std::filesystem;
using orvex::platform::fixed_env;
using orvex::support::redact_authorization_line;
using orvex::support::redact_sensitive_text;

using Env = std::map<std::string, std::string, std::less<>>;

struct Case {
  const char* name;
  std::string input;
  std::string expected;
  Env env = {};
  std::vector<fs::path> roots = {};
};

// A JWT and a launcher session token as the backend hands them out.
const std::string kJwt =
    "eyJhbGciOiJSUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IlN0ZXZlIn0.Qm9iX3NpZ25hdHVyZV9wYXJ0";
const std::string kSession = std::string(48, 'A') + "-_" + "." + std::string(40, 'z') + "09";

TEST(RedactSensitiveText, EveryPassByItsCases) {
  const std::vector<Case> cases = {
      {"empty text", "", ""},
      {"upper-case key masked twice", "ACCESS_TOKEN=x", "access_token=<REDACTED><REDACTED>"},
      {"query keeps the ampersand and what follows", "GET /a?access_token=abc&sig=def&x=1 HTTP",
       "GET /a?access_token=<REDACTED><REDACTED>&sig=<REDACTED>&x=1 HTTP"},
      {"client_secret and api_key get the short key's mask too", "client_secret=s api_key=k",
       "client_secret=<REDACTED><REDACTED> api_key=<REDACTED><REDACTED>"},
      {"sig does not take signature", "signature=abc", "signature=<REDACTED>"},
      {"empty value still masked", "password=&next", "password=<REDACTED>&next"},
      {"space before equals sign", "key =x", "key =x"},
      {"value ends at quote and angle", "session=\"abc\" sid=<x>", "session=<REDACTED>\"abc\" sid=<REDACTED><x>"},
      {"flag with equals sign, after the key pass", "--accessToken=abc rest", "--accesstoken=<REDACTED> rest"},
      {"flag with blanks", "--uuid \t 1234-5678 next", "--uuid \t <REDACTED> next"},
      {"flag with quoted value", "--xuid \"x y\" end", "--xuid \"<REDACTED>\" end"},
      {"flag followed by a letter", "--uuidX abc", "--uuidX abc"},
      {"flag at the end", "run --clientId", "run --clientId"},
      {"flag with blanks to the end", "run --clientId  \t", "run --clientId  \t"},
      {"flag with an opening quote at the end", "run --uuid '", "run --uuid '"},
      {"empty value after equals", "run --uuid=", "run --uuid="},
      {"unclosed quote masked to the line end", "--xuid 'abc def\nnext", "--xuid '<REDACTED>\nnext"},
      {"every occurrence of a flag", "--uuid a --UUID b", "--uuid <REDACTED> --UUID <REDACTED>"},
      {"authorization line after blanks", "  AUTHORIZATION: Bearer abc", "  Authorization: <REDACTED>"},
      {"authorization after Unicode blanks", "\u3000\u00a0authorization:x", "\u3000\u00a0Authorization: <REDACTED>"},
      {"authorization after other words", "X said authorization: abc", "X said authorization: abc"},
      {"CR LF lines and the final line end", "a\r\nAuthorization: x\r\nb\r\n", "a\nAuthorization: <REDACTED>\nb"},
      {"a lone CR is no line end", "a\rb\n", "a\rb"},
      {"JSON number left alone", R"({"token": 42})", R"({"token": 42})"},
      {"JSON empty string", R"({"token": ""})", R"({"token": "<REDACTED>"})"},
      {"JSON blanks around the colon", "{\"accessToken\" \t:\n \"abc\"}", "{\"accessToken\" \t:\n \"<REDACTED>\"}"},
      {"JSON escaped quote inside", R"({"password": "a\"b", "x": 1})", R"({"password": "<REDACTED>", "x": 1})"},
      {"JSON member name only as a whole", R"({"myToken": "abc"})", R"({"myToken": "abc"})"},
      {"JSON name in any letter case", R"({"ApiKey":"abc","SECRET":"d"})", R"({"ApiKey":"<REDACTED>","SECRET":"<REDACTED>"})"},
      {"JSON string cut short masked to the end", R"({"refreshToken": "M.C5_abc)", R"({"refreshToken": "<REDACTED>)"},
      {"JSON string cut after a backslash", R"({"secret": "ab\)", R"({"secret": "<REDACTED>)"},
      {"bare JWT after a log prefix", "[INFO] token: " + kJwt + " ok", "[INFO] token: <REDACTED> ok"},
      {"bare JWT on the line after its flag", "--accessToken\n" + kJwt, "--accessToken\n<REDACTED>"},
      {"bare session token ending a sentence", "session " + kSession + ".", "session <REDACTED>."},
      {"bare session token alone", "got " + kSession, "got <REDACTED>"},
      {"79 bytes with one dot stay", "x " + std::string(40, 'a') + "." + std::string(38, 'b'),
       "x " + std::string(40, 'a') + "." + std::string(38, 'b')},
      {"versions and class names stay", "1.20.1 net.minecraft.client.main.Main eyJshort.a.b",
       "1.20.1 net.minecraft.client.main.Main eyJshort.a.b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redact_sensitive_text(c.input, c.roots, fixed_env(c.env)), c.expected) << c.name;
  }
}

TEST(RedactSensitiveText, HomeAndRoots) {
  const std::vector<fs::path> app_roots = {"/data/orvex", "/data/orvex/logs"};
  const std::vector<fs::path> home_roots = {"/home/u/.local/share/app", "/home/u/.local/share/app/logs"};
  const std::vector<Case> cases = {
      {"USERPROFILE in both slash forms", R"(C:\Users\Bob\x and C:/Users/Bob/y)", "<USER_HOME>\\x and <USER_HOME>/y",
       {{"USERPROFILE", R"(C:\Users\Bob)"}, {"HOME", "/home/u"}}},
      {"other letter case and doubled backslashes stay", R"(c:\Users\Bob C:\\Users\\Bob)",
       R"(c:\Users\Bob C:\\Users\\Bob)", {{"USERPROFILE", R"(C:\Users\Bob)"}}},
      {"USERPROFILE first", "/home/u/x", "/home/u/x", {{"USERPROFILE", "/other"}, {"HOME", "/home/u"}}},
      {"USERPROFILE not UTF-8: HOME", "/home/u/x", "<USER_HOME>/x", {{"USERPROFILE", "\xff"}, {"HOME", "/home/u"}}},
      {"empty USERPROFILE skips the pass", "/home/u/x", "/home/u/x", {{"USERPROFILE", ""}, {"HOME", "/home/u"}}},
      {"HOME unset: roots masked", "/data/orvex/logs/a.log", "<ORVEX_PATH>/logs/a.log", {}, app_roots},
      {"HOME empty: roots masked", "at /data/orvex", "at <ORVEX_PATH>", {{"HOME", ""}}, app_roots},
      {"HOME of the root skips the pass", "/usr/bin /home", "/usr/bin /home", {{"HOME", "/"}}},
      {"HOME with a trailing slash", "/home/u/file and /home/u", "<USER_HOME>/file and <USER_HOME>",
       {{"HOME", "/home/u/"}}},
      {"root under the home", "/home/u/.local/share/app/logs/x", "<USER_HOME>/.local/share/app/logs/x",
       {{"HOME", "/home/u"}}, home_roots},
      {"root outside the home", "/home/u/a /data/orvex/logs", "<USER_HOME>/a <ORVEX_PATH>/logs",
       {{"HOME", "/home/u"}}, app_roots},
      {"empty and root roots skipped", "/a/b", "/a/b", {}, {"", "/"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(redact_sensitive_text(c.input, c.roots, fixed_env(c.env)), c.expected) << c.name;
  }
}

TEST(RedactAuthorizationLine, OneLine) {
  EXPECT_EQ(redact_authorization_line("\tauthorization:Basic x"), "\tAuthorization: <REDACTED>");
  EXPECT_EQ(redact_authorization_line("authorization"), "authorization");
  EXPECT_EQ(redact_authorization_line(""), "");
}

}  // namespace
