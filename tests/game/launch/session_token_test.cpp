// The launcher session token: its shape, and how it reaches the game's environment.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/launch/session_token.hpp"

namespace {

using namespace orvex::launch;

// Compared byte for byte with the validator's errors, so a change of wording there has to be made
// here too.
const std::string kLength = "Token de session launcher de longueur invalide.";
const std::string kMalformed = "Token de session launcher mal formé.";

// `size` bytes of the alphabet with one dot in the middle.
std::string token_of(std::size_t size) {
  std::string t(size, 'a');
  // Cycles through lower case, upper case, digit, hyphen and underscore, so an accepted token
  // covers each kind of character.
  for (std::size_t i = 0; i < size; ++i) t[i] = "aZ9-_"[i % 5];
  // For size 100 the dot lands at index 50, the position the cases below overwrite to move or drop
  // it.
  t[size / 2] = '.';
  return t;
}

// Accepted tokens have 80 to 1024 bytes and one dot with text on both sides.
TEST(SessionToken, Shape) {
  struct Case {
    std::string token;
    std::string error;  // empty: accepted
  };
  std::string two_dots = token_of(100);
  two_dots[10] = '.';
  std::string leading = token_of(100);
  // Clearing the middle dot first leaves a single one, so its position is the sole reason for
  // refusal.
  leading[50] = 'a';
  leading[0] = '.';
  std::string trailing = token_of(100);
  trailing[50] = 'a';
  trailing[99] = '.';
  std::string no_dot = token_of(100);
  no_dot[50] = 'a';
  std::string equals = token_of(100);
  equals[3] = '=';
  std::string high = token_of(100);
  // A byte above 127 is negative where char is signed, which a careless character test could
  // misread.
  high[7] = '\xc3';
  // Both limits are tested from either side. The empty token lacks a dot as well, yet reports its
  // length: that check comes first.
  const std::vector<Case> cases = {
      {token_of(79), kLength},  {token_of(80), ""},      {token_of(1024), ""}, {token_of(1025), kLength},
      {"", kLength},            {two_dots, kMalformed},  {leading, kMalformed}, {trailing, kMalformed},
      {no_dot, kMalformed},     {equals, kMalformed},    {high, kMalformed},
  };
  for (const auto& c : cases) {
    const auto valid = validate_session_token(c.token);
    if (c.error.empty()) {
      EXPECT_TRUE(valid) << c.token.size() << ": " << valid.error();
    } else {
      ASSERT_FALSE(valid) << c.token;
      EXPECT_EQ(valid.error(), c.error) << c.token;
    }
  }
}

TEST(SessionToken, EnvironmentEntry) {
  const std::string token = token_of(120);
  struct Case {
    std::optional<std::string> token;
    std::vector<std::string> want;
    std::string error;
  };
  // The variable appears twice, once empty, and both must go. The last name merely starts the same
  // way, so matching has to include the "=".
  const std::vector<std::string> given = {"HOME=/home/p", "ORVEX_LAUNCHER_SESSION=stale.value", "PATH=/usr/bin",
                                          "ORVEX_LAUNCHER_SESSION=", "ORVEX_LAUNCHER_SESSION_X=kept"};
  const std::vector<Case> cases = {
      // Without a token the launcher's own value never reaches the game.
      {std::nullopt, {"HOME=/home/p", "PATH=/usr/bin", "ORVEX_LAUNCHER_SESSION_X=kept"}, ""},
      {token,
       {"HOME=/home/p", "PATH=/usr/bin", "ORVEX_LAUNCHER_SESSION_X=kept", "ORVEX_LAUNCHER_SESSION=" + token},
       ""},
      {token_of(79), {"HOME=/home/p", "PATH=/usr/bin", "ORVEX_LAUNCHER_SESSION_X=kept"}, kLength},
  };
  for (const auto& c : cases) {
    // The call edits the list in place, so each case starts from a fresh copy.
    std::vector<std::string> environment = given;
    const auto applied = apply_session_token_env(environment, c.token);
    if (c.error.empty()) {
      EXPECT_TRUE(applied) << applied.error().display_text();
    } else {
      ASSERT_FALSE(applied);
      EXPECT_EQ(applied.error().display_text(), c.error);
      EXPECT_TRUE(std::holds_alternative<LaunchError::Message>(applied.error().kind()));
    }
    // Checked after failures too: a refused token still strips the inherited values and adds
    // nothing.
    EXPECT_EQ(environment, c.want);
  }
}

}  // namespace
