// Host names the page may reach, show images from or open in the browser.
//
// The backend and the maker's domain come from the build settings; the others are fixed third-party
// hosts and the game-server network's own names.
#pragma once

#include <string_view>

#include "orvex/build_settings.hpp"

namespace orvex::shell::hosts {

// "https://api.example" without a path; the page and the native code share it.
inline constexpr std::string_view backend_origin = build::backend_base_url;
// The maker's main web domain (third entry of the trusted launcher hosts).
inline constexpr std::string_view maker_domain = build::trusted_launcher_hosts[2];

inline constexpr std::string_view game_network_domain = "orvex-network.fr";
inline constexpr std::string_view game_server_host = "play.orvex-network.fr";
inline constexpr std::string_view avatar_service_host = "mc-heads.net";

inline constexpr std::string_view minecraft_services_host = "api.minecraftservices.com";
inline constexpr std::string_view xbox_user_auth_host = "user.auth.xboxlive.com";
inline constexpr std::string_view xbox_xsts_host = "xsts.auth.xboxlive.com";
inline constexpr std::string_view xbox_live_domain = "xboxlive.com";

inline constexpr std::string_view discord_invite_host = "discord.gg";
inline constexpr std::string_view discord_web_host = "discord.com";
inline constexpr std::string_view microsoft_org_login_host = "login.microsoftonline.com";
inline constexpr std::string_view microsoft_account_login_host = "login.live.com";

// The host part of an origin: "https://api.example" -> "api.example".
constexpr std::string_view origin_host(std::string_view origin) {
  constexpr std::string_view scheme = "https://";
  if (origin.starts_with(scheme)) origin.remove_prefix(scheme.size());
  return origin.substr(0, origin.find('/'));
}

}  // namespace orvex::shell::hosts
