// Host names the page may reach, show images from or open in the browser.
//
// The backend and the maker's domain come from the build settings; the others are fixed third-party
// hosts and the game-server network's own names.
#pragma once

#include <string_view>

#include "orvex/build_settings.hpp"

namespace orvex::shell::hosts {

// "https://api.example" without a path; the page and the native code share it.
inline constexpr std::string_view kBackendOrigin = build::backend_base_url;
// The maker's main web domain (third entry of the trusted launcher hosts).
inline constexpr std::string_view kMakerDomain = build::trusted_launcher_hosts[2];

inline constexpr std::string_view kGameNetworkDomain = "orvex-network.fr";
inline constexpr std::string_view kGameServerHost = "play.orvex-network.fr";
inline constexpr std::string_view kAvatarServiceHost = "mc-heads.net";

inline constexpr std::string_view kMinecraftServicesHost = "api.minecraftservices.com";
inline constexpr std::string_view kXboxUserAuthHost = "user.auth.xboxlive.com";
inline constexpr std::string_view kXboxXstsHost = "xsts.auth.xboxlive.com";
inline constexpr std::string_view kXboxLiveDomain = "xboxlive.com";

inline constexpr std::string_view kDiscordInviteHost = "discord.gg";
inline constexpr std::string_view kDiscordWebHost = "discord.com";
inline constexpr std::string_view kMicrosoftOrgLoginHost = "login.microsoftonline.com";
inline constexpr std::string_view kMicrosoftAccountLoginHost = "login.live.com";

// The host part of an origin: "https://api.example" -> "api.example".
constexpr std::string_view origin_host(std::string_view origin) {
  constexpr std::string_view scheme = "https://";
  if (origin.starts_with(scheme)) origin.remove_prefix(scheme.size());
  return origin.substr(0, origin.find('/'));
}

}  // namespace orvex::shell::hosts
