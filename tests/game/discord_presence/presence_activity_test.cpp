/*
 * Checks the activity built for each presence phase against the JSON text Discord is to receive.
 * Every case joins the shared assets and buttons with the phase's own members, parses that text
 * and compares it with the built value as a whole, so a missing or an extra member fails. The
 * cleared phase must give no activity at all.
 */
#include "game/discord_presence/presence_activity.hpp"

#include <gtest/gtest.h>

#include "base/json/parse.hpp"
#include "base/json/writer.hpp"
#include "orvex/build_settings.hpp"

namespace orvex::discord_presence {
namespace {

json::Value parsed(const std::string& text) {
  // Text that does not parse is reported here and becomes null, so the caller's comparison still
  // runs instead of reading a missing value.
  auto v = json::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v.value_or(nullptr);
}

// The members every shown phase shares, spelled out as Discord receives them.
std::string shared_members() {
  // Returned without the outer braces, so that a case can put its own members after these.
  return std::string(R"("assets":{"large_image":"orvex","large_text":"Orvex Ulmar"},)") +
         R"("buttons":[{"label":"Découvrir Orvex Ulmar","url":")" + std::string(build::presence_website_url) +
         R"("},{"label":"Rejoindre la communauté","url":")" + std::string(build::presence_community_url) + R"("}])";
}

struct ActivityCase {
  const char* name;
  PresencePhase phase;
  std::string expected;  // JSON text of the activity
};

TEST(PresenceActivity, EachShownPhaseHasExactlyItsTableMembers) {
  const std::vector<ActivityCase> cases = {
      {"preparing", Preparing{},
       "{" + shared_members() + R"(,"details":"Orvex Ulmar","state":"Prépare son aventure"})"},
      {"launching", Launching{}, "{" + shared_members() + R"(,"details":"Orvex Ulmar","state":"Lance Minecraft"})"},
      {"in game, no details", InGame{.started_at_ms = 1718000000123},
       "{" + shared_members() + R"(,"state":"En aventure sur Orvex Ulmar","timestamps":{"start":1718000000123}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto activity = build_presence_activity(c.phase);
    ASSERT_TRUE(activity.has_value());
    EXPECT_EQ(*activity, parsed(c.expected)) << json::to_compact(*activity);
  }
}

TEST(PresenceActivity, ClearedShowsNothing) { EXPECT_FALSE(build_presence_activity(Cleared{}).has_value()); }

}  // namespace
}  // namespace orvex::discord_presence
