/*
 * Maps a presence phase to the JSON object sent as the activity: the image and buttons are the
 * same for every visible phase, then the phase adds its own text or start time. An empty result
 * means there is nothing to show.
 */
#include "game/discord_presence/presence_activity.hpp"

#include "orvex/build_settings.hpp"

namespace orvex::discord_presence {
namespace {

constexpr const char* kProductTitle = "Orvex Ulmar";

json::Value button(const char* label, std::string_view url) {
  return json::Object{{"label", label}, {"url", url}};
}

json::Object common_members() {
  return json::Object{
      {"assets", json::Object{{"large_image", "orvex"}, {"large_text", kProductTitle}}},
      {"buttons", json::Array{button("Découvrir Orvex Ulmar", build::presence_website_url),
                              button("Rejoindre la communauté", build::presence_community_url)}},
  };
}

}  // namespace

std::optional<json::Value> build_presence_activity(const PresencePhase& phase) {
  if (std::holds_alternative<Cleared>(phase)) return std::nullopt;
  json::Object activity = common_members();
  if (const auto* in_game = std::get_if<InGame>(&phase)) {
    activity.emplace("state", "En aventure sur Orvex Ulmar");
    // Only this phase carries a start time, passed on in milliseconds as stored.
    activity.emplace("timestamps", json::Object{{"start", static_cast<long long>(in_game->started_at_ms)}});
  } else {
    activity.emplace("details", kProductTitle);
    // Cleared and InGame are already handled, so what is not Launching is Preparing; a phase added
    // to the variant would silently get the Preparing text.
    activity.emplace("state", std::holds_alternative<Launching>(phase) ? "Lance Minecraft" : "Prépare son aventure");
  }
  return json::Value(std::move(activity));
}

}  // namespace orvex::discord_presence
