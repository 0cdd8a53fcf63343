// The four vault commands through the dispatcher: answered on the calling thread, arguments read
// before the vault is consulted.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/codec/base64.hpp"
#include "app/commands/dispatcher.hpp"
#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "app/vault/vault_fixture.hpp"
#include "support/command_caller.hpp"

namespace orvex::commands {
namespace {

namespace fs = std::filesystem;

// Drives the token commands by name through the dispatcher and compares their answers or exact
// error texts. `call` sends one command with a JSON argument object, which `object` and `jwt` help
// to build. The error test relies on a vault that nothing has touched yet, because it takes the
// absence of `data` as evidence that the arguments were rejected first. The other test chains its
// calls: text sealed by encrypt_token is what the decrypting and checking commands receive, so
// they all have to run on the same `app`.
class VaultCommandsTest : public ::testing::Test, protected vault::test_support::VaultFolder {
 protected:
  // A synchronous command has answered before invoke_handler returns.
  Answer call(std::string name, const json::Value& args) {
    return test::call_command(app, std::move(name), args, {.at_once = true});
  }
  static json::Value object(std::string_view key, json::Value value) {
    json::Object o;
    o.emplace(std::string(key), std::move(value));
    return o;
  }
  // The third part is the fixed text `sig`, so these tokens carry claims but no real signature;
  // only the payload varies between tests.
  static std::string jwt(std::string_view payload) {
    const std::string_view p = payload;
    return "eyJhbGciOiJIUzI1NiJ9." +
           codec::encode_base64url({reinterpret_cast<const std::uint8_t*>(p.data()), p.size()}, false) + ".sig";
  }
};

TEST_F(VaultCommandsTest, ArgumentErrorsComeFirstAndLeaveTheVaultAlone) {
  struct Case {
    const char* command;
    const char* args;
    std::string error;
  };
  // The first case sends the checking commands' key to decrypt_token, which reads `encrypted`, and
  // the fourth does the reverse. A missing key and a value of the wrong type share the prefix and
  // differ after the colon.
  const std::vector<Case> cases = {
      {"decrypt_token", R"({"encryptedToken":"{}"})",
       "invalid args `encrypted` for command `decrypt_token`: command decrypt_token missing required key encrypted"},
      {"encrypt_token", "{}",
       "invalid args `token` for command `encrypt_token`: command encrypt_token missing required key token"},
      {"encrypt_token", R"({"token":5})",
       "invalid args `token` for command `encrypt_token`: invalid type: integer `5`, expected a string"},
      {"get_token_status", R"({"encrypted":"x"})",
       "invalid args `encryptedToken` for command `get_token_status`: command get_token_status missing required key "
       "encryptedToken"},
      {"validate_custom_token", R"({"encryptedToken":null})",
       "invalid args `encryptedToken` for command `validate_custom_token`: invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    Answer answer = call(c.command, *json::parse(c.args));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.error);
    EXPECT_FALSE(fs::exists(data)) << "the vault was consulted";
  }
}

TEST_F(VaultCommandsTest, SealOpenAndCheckThroughTheCommands) {
  Answer sealed = call("encrypt_token", object("token", "mon jeton"));
  ASSERT_TRUE(sealed) << sealed.error();
  ASSERT_TRUE(sealed->is_string());
  // Sealing has to leave a key file behind, with read and write for its owner and nothing for
  // group or others.
  EXPECT_EQ(mode_of(key_path), 0600u);

  Answer opened = call("decrypt_token", object("encrypted", *sealed));
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, json::Value("mon jeton"));

  // An expired custom token and one far in the future (the real clock runs here).
  const std::string expired =
      *call("encrypt_token", object("token", jwt(R"({"sub":"alice","exp":1,"type":"custom"})")))->if_string();
  // 32503680000 seconds after the epoch is midnight UTC on 1 January 3000, the date expected
  // below.
  const std::string lasting =
      *call("encrypt_token", object("token", jwt(R"({"sub":"bob","exp":32503680000,"type":"custom"})")))->if_string();

  Answer validation = call("validate_custom_token", object("encryptedToken", expired));
  ASSERT_TRUE(validation) << validation.error();
  // With `exp` at 1 the expiry is one second past the epoch, and the remaining time stops at 0
  // instead of going negative.
  EXPECT_EQ(json::to_compact(*validation),
            R"({"expiresAt":"1970-01-01T00:00:01+00:00","remainingSeconds":0,"username":"alice","valid":false})");
  EXPECT_EQ(call("get_token_status", object("encryptedToken", expired)), Answer("expirée"));

  validation = call("validate_custom_token", object("encryptedToken", lasting));
  ASSERT_TRUE(validation) << validation.error();
  // Single fields are compared here because the remaining seconds depend on when the test runs.
  EXPECT_EQ(*validation->find("expiresAt"), json::Value("3000-01-01T00:00:00+00:00"));
  EXPECT_EQ(*validation->find("valid"), json::Value(true));
  Answer status = call("get_token_status", object("encryptedToken", lasting));
  ASSERT_TRUE(status && status->is_string());
  // The hour count moves with the clock, so only the text around it is fixed.
  EXPECT_TRUE(status->if_string()->starts_with("valide (") && status->if_string()->ends_with("h restantes)"))
      << *status->if_string();

  // The vault's own refusal passes through.
  Answer refused = call("get_token_status", object("encryptedToken", "{}"));
  // The argument is a proper string, so it passes the argument check and the error comes from
  // parsing the blob.
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Echec parsing du blob chiffre: ")) << refused.error();
}

}  // namespace
}  // namespace orvex::commands
