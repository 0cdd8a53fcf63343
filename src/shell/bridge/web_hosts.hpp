// Host names the page may reach, show images from or open in the browser.
//
// All of them are build settings (cmake/BuildSettings.cmake); the page's own allow-lists are built
// from the same values, so the policy, the open-URL rule and the page cannot disagree.
#pragma once

#include <string_view>

#include "orvex/build_settings.hpp"

namespace orvex::shell::hosts {

// "https://api.example" without a path; the page and the native code share it.
inline constexpr std::string_view kBackendOrigin = build::backend_base_url;
// The maker's main web domain (third entry of the trusted launcher hosts).
inline constexpr std::string_view kMakerDomain = build::maker_domain;

inline constexpr std::string_view kGameNetworkDomain = build::game_network_domain;
inline constexpr std::string_view kGameServerHost = build::game_server_host;
inline constexpr std::string_view kAvatarServiceHost = build::avatar_service_host;

inline constexpr std::string_view kMinecraftServicesHost = build::minecraft_services_host;
inline constexpr std::string_view kXboxUserAuthHost = build::xbox_user_auth_host;
inline constexpr std::string_view kXboxXstsHost = build::xbox_xsts_host;
inline constexpr std::string_view kXboxLiveDomain = build::xbox_live_domain;

inline constexpr std::string_view kDiscordInviteHost = build::discord_invite_host;
inline constexpr std::string_view kDiscordWebHost = build::discord_web_host;
inline constexpr std::string_view kMicrosoftOrgLoginHost = build::microsoft_org_login_host;
inline constexpr std::string_view kMicrosoftAccountLoginHost = build::microsoft_account_login_host;

// The host part of an origin: "https://api.example" -> "api.example".
constexpr std::string_view origin_host(std::string_view origin) {
  constexpr std::string_view scheme = "https://";
  if (origin.starts_with(scheme)) origin.remove_prefix(scheme.size());
  return origin.substr(0, origin.find('/'));
}

}  // namespace orvex::shell::hosts
